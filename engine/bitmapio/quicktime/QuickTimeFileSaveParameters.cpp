#include "engine/bitmapio/quicktime/QuickTimeFileSaveParameters.h"

#include "engine/bitmapio/AuxiliaryImageInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/template/TemplateVariables.h"

namespace Vantor {

CQuickTimeFileSaveParameters::CQuickTimeFileSaveParameters(const CBitmapFileSaveArguments& arguments)
{
    CQuickTimeVROptions& o = m_options;
    o.sourceWidth = arguments.width;
    o.sourceHeight = arguments.height;
    CTiltLimits limits;
    if (const CAuxiliaryImageInformation* reference = arguments.imageReference) {
        const CQuadrilateral& extent = reference->GetQuadrilateral();
        const double width = extent.GetMeanWidth();
        o.imageExtent = o.panAngle = width;
        if (o.startAngle > width) o.startAngle = width;
        limits.lower = extent.GetTopMidpoint().y;
        limits.upper = extent.GetBottomMidpoint().y;
    } else {
        o.imageExtent = o.panAngle = 360;
        const double a = 360.0 / (o.sourceWidth > 0 ? o.sourceWidth : 1) * o.sourceHeight * 0.5;
        limits = {-a, a};
    }
    o.pictureTilt = o.scaledTilt = limits;
    o.movieTilt = {limits.upper, limits.upper};
    o.ComputeSourceHeight();
    o.Validate();
}

void CQuickTimeFileSaveParameters::SetTemplateVariables(CTemplateVariables& variables)
{
    variables.SetInteger("movViewWidth", m_options.viewWidth);
    variables.SetInteger("movViewHeight", m_options.viewHeight);
    variables.SetInteger("movImageWidth", m_options.sourceWidth);
    variables.SetInteger("movImageHeight", m_options.sourceHeight);
}

} // namespace Vantor
