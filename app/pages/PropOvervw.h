// CPropOvervw: the first page of every project (templates 154, 135, 149, 136 by family): a heading,
// the picture of the project's type (a bundle bitmap by id, stretched to its place in the page,
// 412 x 188) and a few words on the way through the pages. When the project's run is scheduled (its
// timer set and its start time a valid local time), label 1027 and text 1028 show the start:
// string 10001 followed by the time in the user's long date-and-time format; otherwise both are
// hidden. Every change hint shows the schedule again.
#pragma once

#include "app/pages/PropPM.h"

#include <QRect>

class QLabel;

inline constexpr int kPictureOverviewLensWizard = 160;
inline constexpr int kPictureOverviewMosaic = 133;
inline constexpr int kPictureOverviewPanorama = 146;
inline constexpr int kPictureOverviewBatchCropping = 132;

inline constexpr int kControlScheduleLabel = 1027;
inline constexpr int kControlScheduleText = 1028;
inline constexpr int kStringScheduledStart = 10001;

class CPropOvervw : public CPropPM {
public:
    CPropOvervw(Vantor::CProject& project, CMainFrame* frame, int templateId, int pictureId);

    void OnProjectChanged(int hint) override;
    void UpdateSchedule();

    int GetPictureId() const { return m_pictureId; }
    // The picture's place in the page's coordinates (empty while the page is not laid out).
    QRect GetPictureRect() const;
    // The text 1028 shows for the project's schedule; empty when none is scheduled.
    static QString ScheduleText(const Vantor::IProject& project);

private:
    int m_pictureId;
    QWidget* m_picture = nullptr;
};
