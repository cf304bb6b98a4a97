// The exceptions of the tile memory manager, each carrying its message number:
//   CTileManagerException          10334  a slot could not reach its locked state
//   CTileManagerBadAllocException  10335  no tile memory could be had
//   CTileManagerIOException        10336  a tile could not be read back for good
// All three derive directly from CException; none derives from another, so a handler names each.
#pragma once

#include "engine/foundation/Exception.h"

namespace Vantor {

class CTileManagerException : public CException {
public:
    static constexpr int32_t kMessageId = 10334;
    CTileManagerException() noexcept : CException(kMessageId) {}
    CTileManagerException(const CTileManagerException&) = default;
    ~CTileManagerException() override;
};

class CTileManagerBadAllocException : public CException {
public:
    static constexpr int32_t kMessageId = 10335;
    CTileManagerBadAllocException() noexcept : CException(kMessageId) {}
    CTileManagerBadAllocException(const CTileManagerBadAllocException&) = default;
    ~CTileManagerBadAllocException() override;
};

class CTileManagerIOException : public CException {
public:
    static constexpr int32_t kMessageId = 10336;
    CTileManagerIOException() noexcept : CException(kMessageId) {}
    CTileManagerIOException(const CTileManagerIOException&) = default;
    ~CTileManagerIOException() override;
};

} // namespace Vantor
