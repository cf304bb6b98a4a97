// One blocking HTTPS request over libcurl, for the program's web services (bug reports, update
// check). Only https: addresses are taken, the peer's certificate and host name are always
// checked, and a redirect is followed only to another https: address. The body is read to its
// end (with or without Content-Length, chunked or not) up to a cap; a transfer that stalls for
// the idle time-out fails. HTTP/1.1; user agent "ZEB" unless the request names another.
// Thread-safe: every call has its own handle.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace Platform {

struct SHttpsRequest {
    std::string url;                 // "https://host[:port]/path?query"
    bool post = false;               // else GET
    std::vector<std::string> headers; // complete header lines without line ends
    std::string body;                // a POST's body
    std::string userAgent = "ZEB";
    // A PEM file of certificates trusted besides the system's; empty for the system's alone.
    std::string extraCaFile;
    std::chrono::seconds idleTimeout{15}; // connecting, or no byte received for this long
    std::chrono::seconds totalTimeout{120};
    size_t maxBodyBytes = 8u << 20;
};

enum class EHttpsFailure {
    None,
    NotHttps,       // the address is not an https: address (or has blanks or control characters)
    CaFile,         // the extra CA file cannot be read
    Transport,      // name, connection, TLS or protocol failure (certificate and host checks included)
    Redirect,       // a redirect to a non-https address, or too many of them
    TimedOut,
    BodyTooLarge,
};

struct SHttpsReply {
    EHttpsFailure failure = EHttpsFailure::None;
    std::string errorText;  // what went wrong, for the user; empty on success
    long status = 0;        // the final reply's status; 0 when none was read
    std::string reason;     // its reason phrase ("Not Found")
    std::string body;       // the whole body (also of a reply whose status is not 200)
};

// True for "https://" (any case) followed by a host and no blank or control character.
bool IsHttpsAddress(const std::string& url);

// Performs the request; never throws for network failures.
SHttpsReply PerformHttpsRequest(const SHttpsRequest& request);

} // namespace Platform
