// The project types built into the program: a new project object of a type, before the factory
// (CApplication::CreateProject) gives it its settings. Thread-safe.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/project/Project.h"

#include <cstdint>
#include <functional>

namespace Vantor {

using ProjectCreator = std::function<CSmartPtr<IProject>(uint32_t type)>;

// The project object of the type (1 to 9), or null when that type is not built into this program.
CSmartPtr<IProject> CreateBuiltInProject(uint32_t type);

// Project types whose classes live in higher libraries are registered by the program at start-up,
// before the application is created; a later registration of a type replaces the earlier one.
void RegisterBuiltInProjectType(uint32_t type, ProjectCreator make);

} // namespace Vantor
