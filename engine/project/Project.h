// IProject: the interface of every project, as the application object uses it: its type, the flag
// that says whether it took the user's saved settings, its lens, and the settings operations the
// factory and the project opener call. The project types implement the operations.
//
// A project is reference counted and edited on the main thread; ITaskTermination answers whether a
// run of it must stop.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/Task.h"

#include <cstdint>
#include <string>

namespace Vantor {

class CLens;

class IProject : public ITaskTermination {
public:
    explicit IProject(uint32_t projectType) : m_projectType(projectType) {}

    uint32_t GetProjectType() const { return m_projectType; }

    // Set by the factory: true when the project took the settings the user last saved.
    bool GetLoadSettings() const { return m_loadSettings; }
    void SetLoadSettings(bool loadSettings) { m_loadSettings = loadSettings; }

    // The project lens; null for a project without one.
    virtual CLens* GetLens() = 0;
    // Replaces the project lens's data with the stock lens of that name; false with the messages
    // in the report when it could not be read.
    virtual bool LoadLensByName(const std::string& name, CError& report) = 0;
    // The settings last saved in the configuration store for this kind of project.
    virtual void LoadAllSettings(CError& report) = 0;
    // The program's fixed defaults for this kind of project.
    virtual void ResetToDefaults() = 0;

private:
    uint32_t m_projectType;
    bool m_loadSettings = false;
};

} // namespace Vantor
