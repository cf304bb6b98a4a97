// CZebFileDialog: the base of every open and save dialog of the program, our own Qt dialog (not the
// native one) so that a subclass's panel sits in its layout. A file view of the file system (list
// or details, several files selectable on request) with places beside it and the open folder
// above; below it the name edit 1152 and the type combo 1136 with their labels 1090 and 1089,
// the buttons 1 (open or save) and 2 (cancel); then the subclass's panel. Texts: 100000 + 233 x
// 100 + item.
//
// The filter text is the engine's ("name|patterns|...||"); the chosen type filters the view.
// OK takes the files selected in the view (whole paths, however many) or the names typed
// (quoted names for several; relative ones in the open folder); a folder is opened instead.
// Save dialogs give a name without extension the type's extension (else the default one) and,
// with kOverwritePrompt, ask through the user-interface service before replacing a file.
// OnFileNameOK decides whether the dialog closes.
//
// The view shows the folder as a list, as icons or in details; the three share one selection, so
// what is selected (by mouse or keys, one file or several) is the same in each and a switch keeps it.
// Hooks for subclasses: OnDialogReady once, soon after the dialog was first shown;
// OnViewStyleChanged at the next idle moment after the user switched the view;
// OnTypeChange, OnFileNameChange (the view's selection), OnFolderChange. The dialog opens inside
// the available screen area (moved in by its overhang). Run it through GetUserInterface().
#pragma once

#include "app/widgets/DlgValidation.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QComboBox;
class QFileIconProvider;
class QFileSystemModel;
class QGridLayout;
class QItemSelectionModel;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QListView;
class QListWidget;
class QModelIndex;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;

// Control ids of the file dialog.
inline constexpr int kControlFileOk = 1;
inline constexpr int kControlFileCancel = 2;
inline constexpr int kControlTypeLabel = 1089;
inline constexpr int kControlNameLabel = 1090;
inline constexpr int kControlFolderLabel = 1091;
inline constexpr int kControlFileList = 1121;
inline constexpr int kControlTypeCombo = 1136;
inline constexpr int kControlFolderEdit = 1137;
inline constexpr int kControlNameEdit = 1152;
inline constexpr int kControlPlaces = 1184;
inline constexpr int kControlFolderUp = 40961;
inline constexpr int kControlIconsStyle = 28713;
inline constexpr int kControlListStyle = 28715;
inline constexpr int kControlDetailsStyle = 28716;

// Texts of the file dialog: 100000 + kFileDialogTemplate x 100 + item.
inline constexpr int kFileDialogTemplate = 233;
inline constexpr int32_t kMessageReplaceFile = 11050;

// The help of dialogs: 131072 + a dialog's help id. Set by the program; null: none.
void SetDialogHelp(std::function<void(uint32_t helpId)> help);
void ShowDialogHelp(int dialogHelpId);

class CZebFileDialog : public QDialog, public CDlgValidation {
    Q_OBJECT

public:
    enum EFlag : unsigned {
        kAllowMultiSelect = 1u << 0,
        kOverwritePrompt = 1u << 1,
    };
    enum class EViewStyle { List, Icons, Details };

    CZebFileDialog(bool open, const QString& defaultExtension, const QString& initialName, unsigned flags,
                   const QString& filterText, QWidget* parent = nullptr);
    ~CZebFileDialog() override;

    bool IsOpenDialog() const { return m_open; }
    unsigned GetFlags() const { return m_flags; }
    void SetFlags(unsigned flags);
    // Filters before the dialog runs; the index counts from 1 (0 or out of range: the first).
    void SetFilterText(const QString& filterText);
    void SetFilterIndex(int index);
    int GetFilterIndex() const;
    QString GetFilterName() const; // the chosen type's text
    // The extension (no dot) a typed name without one gets in a save dialog.
    void SetDefaultExtension(const QString& extension) { m_defaultExtension = extension; }
    QString GetDefaultExtension() const { return m_defaultExtension; }
    // The proposed name; with a folder part the dialog opens there.
    void SetFileName(const QString& name);
    void SetInitialFolder(const QString& folder);
    void SetHelpId(int helpId) { m_helpId = helpId; }
    int GetHelpId() const { return m_helpId; }

    // The open folder (no trailing separator except for "/").
    QString GetFolderPath() const { return m_folder; }
    void OpenFolder(const QString& folder);
    // The text of the name edit, and a new one.
    QString GetFileNameText() const;
    void SetFileNameText(const QString& text);
    // After OK: the chosen files (whole paths), the first of them.
    QStringList GetPathNames() const { return m_paths; }
    QString GetPathName() const { return m_paths.isEmpty() ? QString() : m_paths.front(); }

    // Hides and disables the control of the dialog or its panel with the id.
    void HideControl(int id);

    EViewStyle GetViewStyle() const { return m_style; }
    void SetViewStyle(EViewStyle style);
    QAbstractItemView* GetFileView() const;
    QFileSystemModel* GetFileModel() const { return m_model; }
    // What is selected in the view, in view order (whole paths): a list or icon view selects a
    // name, the details view a whole row; both count.
    QStringList GetSelectedPaths() const;
    static bool IsFolder(const QString& path);
    // Selects these entries of the open folder in the view (tests and callers that know names).
    void SelectInView(const QStringList& names);
    // The open folder's entries are listed (the view fills itself in the background).
    bool IsFolderLoaded() const { return m_loaded; }

    // OK as the button 1 does it.
    virtual void ClickOk();

protected:
    // Once, when the dialog is ready after it was first shown; the result is not used further.
    virtual bool OnDialogReady() { return true; }
    virtual void OnViewStyleChanged() {}
    virtual void OnTypeChange() {}
    virtual void OnFileNameChange() {}
    virtual void OnFolderChange() {}
    // The chosen paths are in GetPathNames: true closes the dialog accepted.
    virtual bool OnFileNameOK() { return true; }

    // The subclass's panel below the dialog's own controls.
    void SetPanel(QWidget* panel);
    QPushButton* OkButton() const { return m_ok; }
    // For a dialog without name and type: OK and Cancel side by side below the view.
    void PutButtonsInOneRow();

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    std::array<QAbstractItemView*, 3> FileViews() const;
    void FillPlaces();
    void ApplyFilter();
    void OnSelectionChanged();
    void OnActivated(const QModelIndex& index);
    void OnIdle();
    void RequestIdle();
    QStringList TypedPaths(const QString& text) const;
    bool ConfirmReplace(const QString& path);

    bool m_open;
    unsigned m_flags;
    QString m_defaultExtension;
    QString m_folder;
    QStringList m_paths;
    int m_helpId = 0;
    bool m_readyPosted = false;
    bool m_nameFromSelection = false;
    bool m_loaded = false;
    bool m_idlePosted = false;
    EViewStyle m_style = EViewStyle::List;
    EViewStyle m_reportedStyle = EViewStyle::List;
    QStringList m_filterNames;
    std::vector<QStringList> m_filterPatterns;

    std::unique_ptr<QFileIconProvider> m_icons;
    QFileSystemModel* m_model;
    QListWidget* m_places;
    QLineEdit* m_folderEdit;
    QToolButton* m_up;
    QToolButton* m_listStyle;
    QToolButton* m_iconsStyle;
    QToolButton* m_detailsStyle;
    QStackedWidget* m_views;
    QListView* m_list;
    QListView* m_iconView;
    QTreeView* m_details;
    QItemSelectionModel* m_selection; // of every view
    QLabel* m_nameLabel;
    QLineEdit* m_nameEdit;
    QLabel* m_typeLabel;
    QComboBox* m_typeCombo;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QGridLayout* m_bottom;
    QVBoxLayout* m_panelLayout;
};
