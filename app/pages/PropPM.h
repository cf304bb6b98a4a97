// CPropPM: the base of the project manager's pages. A page edits its project in place: every
// control writes its project field at once and marks the active project document modified (no
// apply step). The page holds a reference to its project for its life.
//
// Texts: the page's caption is the caption message given, else the template's caption; every
// text of a page comes from the language resources as 100000 + template x 100 + item (item 0 the
// template's caption).
//
// Shared controls: a page that carries one of them (made with the Create... helpers) gets its
// behaviour when it calls InitPage at the end of its constructor:
//   1076 with up-down 1077  blending in percent: the leading integer of the text / 100 is stored at
//                           every change (clamped to 0..1); the edit is rewritten on focus loss;
//                           a step goes by ten, and from 1..9 down to 0, from 91..99 up to 100;
//                           checked as a whole number 0..100
//   1106  keep as default options      1107  restore default options (also the stored ones)
//   1115  automatic positioning settings (PageDialogs.h)
//   1112  anti-aliasing   1044  automatic crop   1041  adjust colours
// A tilt and a roll row (CreateAngleRow, ids of the page's own): typing stores the project's angle
// (clamped to the lens angle limits), leaving the edit rewrites both, an arrow moves the angle by a
// degree to a whole degree; checked against the limits. OnAnglesChanged follows every change.
// Right-click shows menu 161 (commands to the main frame). A clicked radio button of a flag-mode
// group is handed to the project window, which gives it the focus back on activation.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/ProjectViewPage.h"
#include "app/widgets/DialogTemplate.h"
#include "app/widgets/PropertyPageWithValidation.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/ProjectBase.h"

#include <QPointer>

#include <functional>
#include <vector>

class CMainFrame;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

inline constexpr int kControlBlending = 1076;
inline constexpr int kControlBlendingUpDown = 1077;
inline constexpr int kControlKeepDefaults = 1106;
inline constexpr int kControlRestoreDefaults = 1107;
inline constexpr int kControlAutoStitchSettings = 1115;
inline constexpr int kControlAntiAliasing = 1112;
inline constexpr int kControlAutoCrop = 1044;
inline constexpr int kControlAdjustColors = 1041;

// The up-down step of the blending percentage from position p by the requested step d.
int BlendingStep(int position, int step);

class CPropPM : public CPropertyPageWithValidation, public IProjectPage, public CCommandTarget {
public:
    // captionId 0: the template's caption.
    CPropPM(Vantor::CProject& project, CMainFrame* frame, int templateId, int captionId = 0);
    ~CPropPM() override;

    // IProjectPage.
    QWidget* GetPageWidget() override { return this; }
    QString GetCaption() const override;
    int GetTemplateId() const override { return m_templateId; }
    void OnProjectChanged(int) override {}
    bool ValidatePage() override { return ValidateAll(); }
    CCommandTarget& GetCommandTarget() override { return *this; }

    Vantor::CProject& GetProject() const { return *m_project; }
    CMainFrame* GetFrame() const;

    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    // The end of a page's construction: the shared controls it has get their behaviour and
    // values, and the hint panel and checks are hooked.
    void InitPage();
    // MarkActiveProjectModified.
    void MarkModified();
    // After the options were restored: the page's members and controls from the project again.
    virtual void ReloadFromProject();
    // Calls the function when the control loses the keyboard focus.
    void OnFocusLost(QWidget* control, std::function<void()> handler);
    // A radio button of a flag-mode group was clicked.
    void RememberRadioFocus(QWidget* button);

    // Shared controls with their texts (items of the page's template).
    QWidget* CreateBlendingControls(int labelItem);
    QPushButton* CreateButton(int id, int item);
    QCheckBox* CreateCheckBox(int id, int item);
    // The foot of an options page: the keep and restore default options buttons in a row, the
    // page's spare room, then the hint panel.
    void AddDefaultsAndHintPanel(QVBoxLayout* layout, int keepItem, int restoreItem);
    QString Text(int item) const { return DialogText(m_templateId, item); }

    enum class EAngle { Tilt, Roll };
    struct SAngleRow {
        EAngle angle;
        int labelId;
        int labelItem;
        int editId;
        int upDownId;
        int maxLength = 0; // 0: the edit's own
        bool stretchLabel = false;
        int trailingSpace = 0;
    };
    QWidget* CreateAngleRow(const SAngleRow& row);
    // The project's tilt and roll into their edits.
    void WriteAngles();
    // After the project's tilt or roll was changed from the page, before the document is marked.
    virtual void OnAnglesChanged() {}

    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void WireSharedControls();
    void WriteBlendingText();
    void OnBlendingEdited();
    void OnKeepDefaults();
    void OnRestoreDefaults();
    void OnAutoStitchSettings();
    void OnAngleEdited(EAngle angle);
    void OnAngleStep(EAngle angle, int step);

    Vantor::CSmartPtr<Vantor::CProject> m_project;
    QPointer<CMainFrame> m_frame;
    int m_templateId;
    int m_captionId;
    bool m_initialised = false;
    std::vector<QPointer<QObject>> m_focusFilters; // owned by their controls
    int m_angleEdits[2] = {}; // by EAngle; 0: none
};
