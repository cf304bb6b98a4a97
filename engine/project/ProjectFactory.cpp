#include "engine/project/ProjectFactory.h"

#include <map>
#include <mutex>
#include <utility>

namespace Vantor {

namespace {

struct SRegisteredTypes {
    std::mutex lock;
    std::map<uint32_t, ProjectCreator> makers;
};

SRegisteredTypes& RegisteredTypes()
{
    static SRegisteredTypes types;
    return types;
}

} // namespace

void RegisterBuiltInProjectType(uint32_t type, ProjectCreator make)
{
    SRegisteredTypes& types = RegisteredTypes();
    const std::lock_guard guard(types.lock);
    types.makers[type] = std::move(make);
}

CSmartPtr<IProject> CreateBuiltInProject(uint32_t type)
{
    ProjectCreator make;
    {
        SRegisteredTypes& types = RegisteredTypes();
        const std::lock_guard guard(types.lock);
        const auto found = types.makers.find(type);
        if (found == types.makers.end() || !found->second) return nullptr;
        make = found->second;
    }
    return make(type);
}

} // namespace Vantor
