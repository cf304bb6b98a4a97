// COpenImagesDialog: where the user assembles the source images of a project: an open dialog
// whose panel lists the project's images (1228: number and file name) with add 1068 (the files
// selected in the view; Enter in the view adds too), remove 1095, move up 1230 and down 1231, the
// rows 1240 and columns 1242 of a several-row panorama, the check 1251 that opens the added
// images, and its own OK 32787, Cancel 32788 and Help 32786. Texts: 100000 + 220 x 100 + item.
//
// The project is only read: the dialog hands back the edited entries (renumbered into the grid),
// the serials of the existing images that were removed, the rows and the check (which carries to
// the next dialog within the run). A removed image added again in the same dialog gets its entry
// back (serial and number); paths compare exactly. Adding stops at the project's maximum image
// count. Clicking the file name header sorts by name (ascending, then descending); any edit after
// it keeps the order and ends the sorting. Rows must be a whole number 1 to 100.
#pragma once

#include "app/dialogs/OpenImagesChoice.h"
#include "app/dialogs/ZebFileDialog.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/ProjectBase.h"

#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

inline constexpr int kOpenImagesTemplate = 220;
inline constexpr int kControlImageList = 1228;
inline constexpr int kControlAddImages = 1068;
inline constexpr int kControlRemoveImages = 1095;
inline constexpr int kControlMoveUp = 1230;
inline constexpr int kControlMoveDown = 1231;
inline constexpr int kControlRows = 1240;
inline constexpr int kControlColumns = 1242;
inline constexpr int kControlRowsSpin = 1245;
inline constexpr int kControlOpenAdded = 1251;
inline constexpr int kControlImagesOk = 32787;
inline constexpr int kControlImagesCancel = 32788;
inline constexpr int kControlImagesHelp = 32786;
inline constexpr int32_t kMessageNumberColumn = 10272;
inline constexpr int32_t kMessageFileNameColumn = 10273;

class COpenImagesDialog : public CZebFileDialog {
    Q_OBJECT

public:
    COpenImagesDialog(Vantor::CProject& project, const QString& defaultExtension, unsigned flags,
                      const QString& filterText, QWidget* parent = nullptr);
    ~COpenImagesDialog() override;

    const std::vector<Vantor::CImageListEntry>& GetImageEntries() const { return m_entries; }
    std::vector<Vantor::CSerialNumber> GetImageKeys() const;
    bool GetOptionFlag() const { return m_openAdded; }
    int GetOptionValue() const { return m_rows; }
    // 0 project order, 1 by file name ascending, 2 descending.
    int GetSortState() const { return m_sortState; }

    // The panel's commands, as their buttons run them.
    void AddSelectedFiles();
    void RemoveSelectedImages();
    void MoveSelectedImages(int step); // -1 up, +1 down
    void SortByFileName();

    bool ValidateControl(int id, QWidget* control, QString* message) override;
    void done(int result) override;

protected:
    bool OnDialogReady() override;
    void OnFileNameChange() override { UpdateButtons(); }
    bool OnFileNameOK() override;

private:
    QWidget* BuildPanel();
    void FillImageList(int from, int to);
    void UpdateButtons();
    std::vector<int> SelectedRows() const;
    void OnOk();

    Vantor::CSmartPtr<Vantor::CProject> m_project;
    std::vector<Vantor::CImageListEntry> m_entries;
    std::vector<Vantor::CImageListEntry> m_removed;
    int m_sortState = 0;
    bool m_openAdded = true;
    int m_rows = -1;

    QTableWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QLineEdit* m_rowsEdit = nullptr;
    QLineEdit* m_columnsEdit = nullptr;
    QCheckBox* m_openCheck = nullptr;
};

// Builds the dialog on the project with the request, runs it through the user-interface service
// and, when the user confirmed, fills the choice. False when cancelled (the choice untouched).
bool RunOpenImagesDialog(Vantor::CProject& project, const SOpenImagesRequest& request, SOpenImagesChoice& choice);
