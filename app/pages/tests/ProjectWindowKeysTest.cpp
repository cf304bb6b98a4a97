// Letter keys typed on the main window while the project window is active run the pages' keyboard
// commands: the control whose underlined letter it is, unless the focused control takes letters
// (an edit) or the letter is C, V or X.
#include "PagesTesting.h"

#include "app/desktop/ProjectWindowKeys.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/PropRunAndFinalize.h"
#include "engine/project/ProjectBase.h"
#include "testing/TempFolder.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <iterator>

namespace {

using namespace PagesTesting;
namespace fs = std::filesystem;

constexpr int kPanoramaPage = 2;
constexpr int kRunPage = 4;

class ProjectWindowKeys : public CPagesFixture {
protected:
    void SetUp() override
    {
        Testing::CopyExample("path-row", folder.Path());
        ASSERT_TRUE(docs->OpenDocumentFile((folder / "path-row.xqv").string()));
        Activate(*Active());
    }
    void TearDown() override
    {
        if (frame && !frame->IsGone()) frame->StopExecution();
    }
    Vantor::CProject& Project() const { return dynamic_cast<Vantor::CProject&>(*Active()->GetProject()); }
    // The page shown and the control focused, as a person clicks them.
    QWidget& Focus(int pageIndex, int controlId)
    {
        View(*Active()).GetSheet()->setCurrentIndex(pageIndex);
        QWidget* control = FindControl(Page(*Active(), pageIndex), controlId);
        control->setFocus(Qt::MouseFocusReason);
        return *control;
    }
    static bool Checked(QWidget& page, int id) { return FindControlAs<QAbstractButton>(&page, id)->isChecked(); }

    Testing::CTempFolder folder;
};

// Counts the key presses that reach the main window's top level.
class CKeyWitness : public QObject {
public:
    explicit CKeyWitness(QObject* window) : m_window(window) { qApp->installEventFilter(this); }
    ~CKeyWitness() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
    int presses = 0;

private:
    QObject* m_window;
};

TEST_F(ProjectWindowKeys, ALetterRunsTheCommandOfItsControl)
{
    // Filters installed before the routing (the hidden commands' typed codes) still see every key.
    CKeyWitness witness(frame->windowHandle());
    const QObjectList children = frame->children();
    for (QObject* child : children)
        if (auto* keys = dynamic_cast<CProjectWindowKeys*>(child)) delete keys;
    new CProjectWindowKeys(frame.get());

    QWidget& panorama = *Page(*Active(), kPanoramaPage);
    const bool wrap = Project().GetWrapping360();
    const bool colours = Checked(panorama, kControlAdjustColors);
    const struct {
        const char* name;
        int focus;
        Qt::Key key;
        bool clicked;       // the command ran (the document is modified)
        bool wrapSwitched;  // against the project's first value
        const char* typed;  // the edit's text afterwards, when an edit has the focus
    } cases[] = {
        {"W on a check box switches Wrap around", kControlAdjustColors, Qt::Key_W, true, true, nullptr},
        {"W again switches it back", kControlAntiAliasing, Qt::Key_W, true, false, nullptr},
        {"C stays with the edit shortcuts", kControlAntiAliasing, Qt::Key_C, false, false, nullptr},
        {"an edit takes the letter", kControlBlending, Qt::Key_W, false, false, "w"},
    };
    for (const auto& c : cases) {
        auto* edit = qobject_cast<QLineEdit*>(&Focus(kPanoramaPage, c.focus));
        if (edit) edit->clear();
        Active()->SetModifiedFlag(false);
        QTest::keyClick(frame->windowHandle(), c.key);
        EXPECT_EQ(Project().GetWrapping360(), c.wrapSwitched ? !wrap : wrap) << c.name;
        EXPECT_EQ(Checked(panorama, kControlWrapping360), Project().GetWrapping360()) << c.name;
        if (!edit) EXPECT_EQ(Active()->IsModified(), c.clicked) << c.name;
        EXPECT_EQ(Checked(panorama, kControlAdjustColors), colours) << c.name;
        if (edit) EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)) << c.name;
    }
    EXPECT_EQ(witness.presses, int(std::size(cases)));

    // On the run page R is the full run.
    Focus(kRunPage, kControlPreviewRun);
    QTest::keyClick(frame->windowHandle(), Qt::Key_R);
    EXPECT_TRUE(frame->IsStopAvailable()) << "the run is under way";
}

TEST_F(ProjectWindowKeys, ALetterSeveralControlsShareMovesTheFocusAlong)
{
    // "S&harpen the result" and "&Horizontal rows": H moves between them and switches neither.
    QWidget& panorama = *Page(*Active(), kPanoramaPage);
    const bool sharpen = Checked(panorama, kControlSharpen);
    Focus(kPanoramaPage, kControlAdjustColors);
    QTest::keyClick(frame->windowHandle(), Qt::Key_H);
    QWidget* first = QApplication::focusWidget();
    QTest::keyClick(frame->windowHandle(), Qt::Key_H);
    QWidget* second = QApplication::focusWidget();
    const QWidget* sharpenBox = FindControl(&panorama, kControlSharpen);
    const QWidget* rowsBox = FindControl(&panorama, kControlAlignRows);
    EXPECT_TRUE((first == sharpenBox && second == rowsBox) || (first == rowsBox && second == sharpenBox));
    EXPECT_EQ(Checked(panorama, kControlSharpen), sharpen);
}

} // namespace
