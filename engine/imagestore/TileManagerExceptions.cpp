/*
 * Defines the exception classes' defaulted virtual destructors out of line, in one translation
 * unit.
 */
#include "engine/imagestore/TileManagerExceptions.h"

namespace Vantor {

CTileManagerException::~CTileManagerException() = default;
CTileManagerBadAllocException::~CTileManagerBadAllocException() = default;
CTileManagerIOException::~CTileManagerIOException() = default;

} // namespace Vantor
