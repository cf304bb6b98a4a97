/*
 * Builds the first page of a project, with a heading, a picture and a description that stay fixed
 * and a start time that follows the project. ScheduleText turns the project's timer into a text,
 * and an empty result is the sign for UpdateSchedule to hide both schedule labels. The page calls
 * it once at the end of its construction and again on every project change.
 */
#include "app/pages/PropOvervw.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Project.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <ctime>

namespace {

enum EItem { kItemHeading = 1, kItemDescription, kItemScheduleLabel };

constexpr int kScheduleTextLength = 256;

// The place of the picture in the page; a bitmap of another size is stretched to it.
constexpr QSize kPicturePlace(412, 188);

} // namespace

CPropOvervw::CPropOvervw(Vantor::CProject& project, CMainFrame* frame, int templateId, int pictureId)
    : CPropPM(project, frame, templateId), m_pictureId(pictureId)
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Text(kItemHeading), this);
    QFont font = heading->font();
    font.setBold(true);
    // Relative to the user's font: 10 points become 13.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    layout->addWidget(heading);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(kPicturePlace);
    // Scales the bitmap to the fixed size set above, without keeping its proportions.
    picture->setScaledContents(true);
    picture->setPixmap(LoadBitmapResource(pictureId));
    m_picture = picture;
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);

    auto* description = new QLabel(Text(kItemDescription), this);
    description->setWordWrap(true);
    layout->addWidget(description);

    auto* schedule = new QHBoxLayout;
    auto* label = Numbered(new QLabel(Text(kItemScheduleLabel), this), kControlScheduleLabel);
    auto* when = Numbered(new QLabel(this), kControlScheduleText);
    when->setWordWrap(true);
    when->setTextInteractionFlags(Qt::TextSelectableByMouse);
    schedule->addWidget(label, 0, Qt::AlignTop);
    schedule->addWidget(when, 1);
    layout->addLayout(schedule);
    layout->addStretch(1);

    InitPage();
    // Fills the start time label, which is created empty, or hides it together with its caption.
    UpdateSchedule();
}

QRect CPropOvervw::GetPictureRect() const
{
    return m_picture->geometry();
}

QString CPropOvervw::ScheduleText(const Vantor::IProject& project)
{
    if (!project.GetTimer()) return {};
    const std::time_t start = std::time_t(project.GetStartTime());
    std::tm local{};
    // Serves only as a test that the start time can be expressed as local time; the broken-down
    // result is not used, and QDateTime does the formatting.
    if (!localtime_r(&start, &local)) return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(start);
    // The limit cuts the formatted time only; the leading string is added in full.
    return LoadResourceString(kStringScheduledStart) +
           QLocale().toString(time, QLocale::LongFormat).left(kScheduleTextLength);
}

void CPropOvervw::UpdateSchedule()
{
    const QString text = ScheduleText(GetProject());
    const int ids[] = {kControlScheduleLabel, kControlScheduleText};
    ShowControls(!text.isEmpty(), ids);
    // Set even when hidden, so an old start time does not linger in the label.
    SetControlText(FindControl(this, kControlScheduleText), text);
}

// The hint is ignored because reading the schedule again is cheap and right for any change.
void CPropOvervw::OnProjectChanged(int)
{
    UpdateSchedule();
}
