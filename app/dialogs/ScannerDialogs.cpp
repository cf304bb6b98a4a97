/*
 * Builds the windows of a scan and runs the slow device work beside them. The scan dialog makes
 * one box for each option the device reports as active and keeps the box with the option's name,
 * so that accepting it can write the values back. The progress pane lives on the main thread while
 * the work runs on a second one: progress reaches the bar as queued calls, and the end of the work
 * ends a local event loop. The worker is joined before the pane and the loop go out of scope.
 */
#include "app/dialogs/ScannerDialogs.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/services/UserInterface.h"
#include "app/widgets/ControlId.h"
#include "app/widgets/DialogTemplate.h"
#include "engine/foundation/Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <thread>

namespace {

constexpr int32_t kTextChooserTitle = 11206;
constexpr int32_t kTextChooserLabel = 11207;
constexpr int32_t kTextScanTitle = 11208;
constexpr int32_t kTextMode = 11209;
constexpr int32_t kTextResolution = 11210;
constexpr int32_t kTextSource = 11211;
constexpr int32_t kTextScan = 11212;
constexpr int32_t kTextClose = 11213;
constexpr int32_t kTextStop = 11217;
constexpr int32_t kTextDpi = 11218;
constexpr int kProgressSteps = 1000;

double Number(const std::string& text)
{
    // Text that is not a number leaves NAN here, and every ordered comparison with NAN is false,
    // so callers drop such a value without a separate error test.
    double value = NAN;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

// A range of 100 to 600 with the current value 240 gives 100, 150, 200, 240, 300, 400, 600. An
// option without a range passes its own list on unchanged.
std::vector<std::string> ResolutionChoices(const Platform::SScannerOption& option)
{
    if (!option.range) return option.choices;
    static constexpr int kUsual[] = {75, 100, 150, 200, 300, 400, 600, 1200, 2400};
    std::vector<double> values;
    for (const int usual : kUsual)
        if (usual >= option.minimum && usual <= option.maximum) values.push_back(usual);
    const double current = Number(option.value);
    // The current value is added only when it lies in the range and is not one of the usual ones,
    // which keeps the list free of duplicates.
    if (current >= option.minimum && current <= option.maximum &&
        std::find(values.begin(), values.end(), current) == values.end())
        values.push_back(current);
    std::sort(values.begin(), values.end());
    std::vector<std::string> choices;
    for (const double value : values) {
        char buffer[32];
        // Writes the shortest text that reads back as the same number, whatever the locale: 300
        // becomes 300, without decimals.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        choices.emplace_back(buffer, end);
    }
    return choices;
}

CScannerChooserDialog::CScannerChooserDialog(const std::vector<std::string>& labels, int current, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(LoadResourceString(kTextChooserTitle));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(LoadResourceString(kTextChooserLabel), this);
    layout->addWidget(label);
    m_list = new QListWidget(this);
    SetControlId(m_list, ScannerControl::kList);
    label->setBuddy(m_list);
    for (const std::string& text : labels) m_list->addItem(QString::fromStdString(text));
    if (current >= 0 && current < m_list->count()) m_list->setCurrentRow(current);
    layout->addWidget(m_list);
    auto* buttons = CreateOkCancelButtons(this);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

int CScannerChooserDialog::GetChoice() const
{
    // A list can have a current row that is not selected, so both are tested. The row number is
    // also the index into the labels, which were added in order.
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
}

CScanDialog::CScanDialog(Platform::CScanner& scanner, QWidget* parent) : QDialog(parent), m_scanner(scanner)
{
    setWindowTitle(LoadResourceString(kTextScanTitle) + QStringLiteral(" - ") + QString::fromStdString(scanner.GetName()));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    AddChoice(form, ScannerControl::kMode, kTextMode, "mode", false);
    AddChoice(form, ScannerControl::kResolution, kTextResolution, "resolution", true);
    AddChoice(form, ScannerControl::kSource, kTextSource, "source", false);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* scan = buttons->addButton(LoadResourceString(kTextScan), QDialogButtonBox::AcceptRole);
    QPushButton* close = buttons->addButton(LoadResourceString(kTextClose), QDialogButtonBox::RejectRole);
    SetControlId(scan, ScannerControl::kScan);
    SetControlId(close, ScannerControl::kClose);
    scan->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QComboBox* CScanDialog::AddChoice(QFormLayout* form, int id, int32_t labelId, const char* name, bool resolution)
{
    Platform::SScannerOption option;
    // An option that is absent, inactive or without choices gets no row and no entry in m_choices,
    // so ApplyChoices never writes it.
    if (!m_scanner.GetOption(name, option) || !option.active) return nullptr;
    const std::vector<std::string> choices = resolution ? ResolutionChoices(option) : option.choices;
    if (choices.empty()) return nullptr;
    auto* box = new QComboBox(this);
    SetControlId(box, id);
    int selected = 0;
    double best = INFINITY;
    for (size_t i = 0; i < choices.size(); ++i) {
        const QString text = QString::fromStdString(
            resolution ? Vantor::CMessageText(kTextDpi, choices[i]).GetString() : choices[i]);
        // The item's data keeps the device's own text. The shown text may carry the resolution
        // wording, which must not go back to the device.
        box->addItem(text, QString::fromStdString(choices[i]));
        // The current value, or for a number the nearest choice.
        const double distance = choices[i] == option.value ? -1
                                : option.number       ? std::fabs(Number(choices[i]) - Number(option.value))
                                                      : INFINITY;
        // An exact match counts as -1 and beats any distance. On a tie the earlier choice stays:
        // for 200 between 100 and 300 that is 100. Without a match, a text option has only
        // infinite distances and keeps the first entry.
        if (distance < best) {
            best = distance;
            selected = int(i);
        }
    }
    box->setCurrentIndex(selected);
    form->addRow(LoadResourceString(labelId), box);
    m_choices.emplace_back(box, name);
    return box;
}

void CScanDialog::ApplyChoices()
{
    for (const auto& [box, name] : m_choices) m_scanner.SetOption(name, box->currentData().toString().toStdString());
}

void CScanDialog::accept()
{
    // The device gets the choices before the dialog closes, so they are set by the time AskScan
    // returns true.
    ApplyChoices();
    QDialog::accept();
}

CScanProgressPane::CScanProgressPane(const QString& text, std::function<void()> stop, QWidget* parent)
    : QDialog(parent), m_onStop(std::move(stop))
{
    setWindowTitle(LoadResourceString(kTextScanTitle));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    SetControlId(label, ScannerControl::kText);
    layout->addWidget(label);
    m_bar = new QProgressBar(this);
    SetControlId(m_bar, ScannerControl::kProgress);
    m_bar->setRange(0, 0); // busy until a fraction is known
    m_bar->setMinimumWidth(280);
    layout->addWidget(m_bar);
    m_stop = new QPushButton(LoadResourceString(kTextStop), this);
    SetControlId(m_stop, ScannerControl::kStop);
    connect(m_stop, &QPushButton::clicked, this, [this] { PressStop(); });
    layout->addWidget(m_stop, 0, Qt::AlignRight);
}

void CScanProgressPane::SetProgress(double fraction)
{
    // Written as a negation so that NAN is refused along with zero and negative values; the bar
    // then stays as it is.
    if (!(fraction > 0)) return;
    // A fraction of 0.25 becomes 250 of 1000 steps, and anything above 1 is held at 1000.
    const int value = int(std::lround(std::min(fraction, 1.0) * kProgressSteps));
    // Widgets may be touched only on their own thread, so the change is queued to the bar. The
    // lambda holds copies, since this call may have returned by the time it runs.
    QMetaObject::invokeMethod(
        m_bar,
        [bar = m_bar, value] {
            bar->setRange(0, kProgressSteps);
            bar->setValue(value);
        },
        Qt::QueuedConnection);
}

void CScanProgressPane::PressStop()
{
    // The button's disabled state doubles as the record that Stop was asked for. Escape and the
    // window's close button come here too, so m_onStop runs once at most.
    if (!m_stop->isEnabled()) return;
    m_stop->setEnabled(false);
    if (m_onStop) m_onStop();
}

int CScannerWindow::ChooseScanner(const std::vector<std::string>& labels, int current)
{
    CScannerChooserDialog dialog(labels, current, m_window);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return -1;
    return dialog.GetChoice();
}

bool CScannerWindow::AskScan(Platform::CScanner& scanner)
{
    CScanDialog dialog(scanner, m_window);
    return GetUserInterface().ExecDialog(dialog) == QDialog::Accepted;
}

void CScannerWindow::RunInBackground(const std::string& text, const std::function<void(Vantor::IScanProgress&)>& work,
                                     const std::function<void()>& stop)
{
    CScanProgressPane pane(QString::fromStdString(text), stop, m_window);
    pane.setWindowModality(Qt::ApplicationModal);
    pane.show();
    QEventLoop loop;
    // The worker refers to the pane, the loop and this flag; they must all outlive it, which the
    // join at the end ensures.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        work(pane);
        // The flag is set before the quit is posted. If the work ends before the test below, the
        // loop is never entered; if it ends just after the test, the queued quit waits for the
        // loop and ends it at once.
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (onPaneShown) onPaneShown(pane);
    if (!finished) loop.exec();
    worker.join();
}

void CScannerWindow::BringToFront()
{
    // The guarded pointer turns null when the window is destroyed, and there is then nothing to
    // raise.
    if (!m_window) return;
    m_window->raise();
    m_window->activateWindow();
}
