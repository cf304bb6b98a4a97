#include "platform/http/HttpsClient.h"

#include <curl/curl.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

struct SEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What the transfer gathers from libcurl's callbacks.
struct STransfer {
    std::string body;
    size_t maxBody = 0;
    bool tooLarge = false;
    long status = 0;
    std::string reason;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<STransfer*>(user);
    const size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBody) {
        transfer.tooLarge = true;
        return 0; // aborts the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Every status line ("HTTP/1.1 404 Not Found") starts a reply; a redirect's is replaced by the next.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<STransfer*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        transfer.reason.clear();
        transfer.status = 0;
        const size_t code = line.find(' ');
        if (code != std::string::npos) {
            transfer.status = std::strtol(line.c_str() + code + 1, nullptr, 10);
            const size_t reason = line.find(' ', code + 1);
            if (reason != std::string::npos) transfer.reason = line.substr(reason + 1);
        }
    }
    return bytes;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The system's bundle and the extra file, as one PEM blob; false when the extra file cannot be read.
bool TrustedCertificates(const std::string& extraCaFile, std::string& blob)
{
    std::string extra;
    if (!ReadFile(extraCaFile, extra) || extra.empty()) return false;
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info && info->cainfo) ReadFile(info->cainfo, blob);
    if (!blob.empty() && blob.back() != '\n') blob += '\n';
    blob += extra;
    return true;
}

SHttpsReply Fail(SHttpsReply reply, EHttpsFailure failure, std::string text)
{
    reply.failure = failure;
    reply.errorText = std::move(text);
    return reply;
}

} // namespace

bool IsHttpsAddress(const std::string& url)
{
    static constexpr char kScheme[] = "https://";
    constexpr size_t length = sizeof kScheme - 1;
    if (url.size() <= length) return false;
    for (size_t i = 0; i < length; ++i)
        if (Lower(url[i]) != kScheme[i]) return false;
    if (url[length] == '/') return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

SHttpsReply PerformHttpsRequest(const SHttpsRequest& request)
{
    SHttpsReply reply;
    if (!IsHttpsAddress(request.url))
        return Fail(std::move(reply), EHttpsFailure::NotHttps, "Only https: addresses are used: " + request.url);

    std::string certificates;
    if (!request.extraCaFile.empty() && !TrustedCertificates(request.extraCaFile, certificates))
        return Fail(std::move(reply), EHttpsFailure::CaFile,
                    "The certificate file " + request.extraCaFile + " cannot be read.");

    InitialiseOnce();
    std::unique_ptr<CURL, SEasyDeleter> easy(curl_easy_init());
    if (!easy) return Fail(std::move(reply), EHttpsFailure::Transport, "The network library cannot be started.");
    CURL* h = easy.get();

    std::unique_ptr<curl_slist, SListDeleter> headers;
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (next) {
            headers.release();
            headers.reset(next);
        }
    };
    for (const std::string& line : request.headers) addHeader(line);
    if (request.post) addHeader("Expect:"); // no 100-continue round trip

    STransfer transfer;
    transfer.maxBody = request.maxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const auto idleMs = static_cast<long>(std::chrono::milliseconds(request.idleTimeout).count());

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, idleMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idleTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(request.totalTimeout).count()));
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_blob blob{};
    if (!certificates.empty()) {
        blob.data = certificates.data();
        blob.len = certificates.size();
        blob.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }

    const CURLcode code = curl_easy_perform(h);
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    reply.status = transfer.status;
    reply.reason = std::move(transfer.reason);
    if (code == CURLE_OK) {
        reply.body = std::move(transfer.body);
        return reply;
    }

    reply.status = 0;
    reply.reason.clear();
    std::string text = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    EHttpsFailure failure = EHttpsFailure::Transport;
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        failure = EHttpsFailure::BodyTooLarge;
        text = "The reply is larger than " + std::to_string(request.maxBodyBytes) + " bytes.";
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        failure = EHttpsFailure::TimedOut;
    } else if (code == CURLE_TOO_MANY_REDIRECTS || (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)) {
        failure = EHttpsFailure::Redirect;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        // libcurl follows a redirect before it counts it: a refused target shows here.
        char* location = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        if (location) failure = EHttpsFailure::Redirect;
    }
    return Fail(std::move(reply), failure, std::move(text));
}

} // namespace Platform
