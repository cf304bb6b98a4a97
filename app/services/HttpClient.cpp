#include "app/services/HttpClient.h"

#include "app/services/ServiceSettings.h"
#include "platform/http/HttpsClient.h"

namespace {

using namespace std::chrono_literals;

bool Request(bool post, const std::string& address, const std::string& path, std::string_view headers,
             std::string_view body, std::vector<char>& reply, Vantor::CError& error, uint32_t& status)
{
    reply.clear();
    status = 0;

    Platform::SHttpsRequest request;
    request.url = address + path;
    request.post = post;
    request.headers = SplitHeaderLines(headers);
    request.body.assign(body);
    request.extraCaFile = ReadServiceSetting(kExtraCaFileValue);
    request.idleTimeout = 15s;
    request.totalTimeout = 120s;

    const Platform::SHttpsReply answer = Platform::PerformHttpsRequest(request);
    if (answer.failure != Platform::EHttpsFailure::None) {
        error.AddErrorReason(answer.errorText);
        error.AddErrorFormatted(kMessageRequestFailed, request.url);
        return false;
    }
    status = static_cast<uint32_t>(answer.status);
    const bool ok = answer.status == 200;
    if (ok || post) {
        reply.assign(answer.body.begin(), answer.body.end());
        reply.push_back('\0');
    }
    if (!ok) error.AddErrorFormatted(kMessageHttpStatus, std::to_string(answer.status), answer.reason);
    return ok;
}

} // namespace

std::vector<std::string> SplitHeaderLines(std::string_view headers)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= headers.size(); ++i) {
        const char c = i < headers.size() ? headers[i] : '\n';
        if (c == '\n') {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

bool HttpGet(const std::string& address, const std::string& path, std::string_view headers,
             std::vector<char>& reply, Vantor::CError& error, uint32_t& status)
{
    return Request(false, address, path, headers, {}, reply, error, status);
}

bool HttpPost(const std::string& address, const std::string& path, std::string_view headers,
              std::string_view body, std::vector<char>& reply, Vantor::CError& error, uint32_t& status)
{
    return Request(true, address, path, headers, body, reply, error, status);
}
