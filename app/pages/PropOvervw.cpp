#include "app/pages/PropOvervw.h"

#include "app/services/DlgOptOutMessage.h"
#include "app/widgets/BitmapResources.h"
#include "app/widgets/ControlId.h"
#include "engine/project/Project.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <utility>

namespace {

enum EItem { kItemHeading = 1, kItemDescription, kItemScheduleLabel };

constexpr int kScheduleTextLength = 256;

// The bitmap stretched over the whole widget; its height follows the width in the bitmap's
// proportions, so the picture is never distorted.
class CPicture : public QWidget {
public:
    CPicture(QPixmap pixmap, QWidget* parent) : QWidget(parent), m_pixmap(std::move(pixmap))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(!m_pixmap.isNull());
        setSizePolicy(policy);
    }
    QSize sizeHint() const override { return m_pixmap.isNull() ? QSize(0, 0) : m_pixmap.size(); }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return !m_pixmap.isNull(); }
    int heightForWidth(int width) const override
    {
        return m_pixmap.isNull() ? 0 : width * m_pixmap.height() / std::max(m_pixmap.width(), 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_pixmap.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_pixmap);
    }

private:
    QPixmap m_pixmap;
};

} // namespace

CPropOvervw::CPropOvervw(Vantor::CProject& project, CMainFrame* frame, int templateId, int pictureId)
    : CPropPM(project, frame, templateId), m_pictureId(pictureId)
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(Text(kItemHeading), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    layout->addWidget(heading);

    m_picture = new CPicture(LoadBitmapResource(pictureId), this);
    m_picture->setObjectName(QStringLiteral("picture"));
    // Never wider than the bitmap itself.
    m_picture->setMaximumWidth(std::max(m_picture->sizeHint().width(), 1));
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
    if (!localtime_r(&start, &local)) return {};
    const QDateTime time = QDateTime::fromSecsSinceEpoch(start);
    return LoadResourceString(kStringScheduledStart) +
           QLocale().toString(time, QLocale::LongFormat).left(kScheduleTextLength);
}

void CPropOvervw::UpdateSchedule()
{
    const QString text = ScheduleText(GetProject());
    const int ids[] = {kControlScheduleLabel, kControlScheduleText};
    ShowControls(!text.isEmpty(), ids);
    SetControlText(FindControl(this, kControlScheduleText), text);
}

void CPropOvervw::OnProjectChanged(int)
{
    UpdateSchedule();
}
