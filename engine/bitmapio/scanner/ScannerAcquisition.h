// Pages from a scanner into the project: choosing the device and acquiring pages from it.
//
// The chosen device is kept under "Settings\Scanner" (value "Device"); without one the first
// device found is used. Listing, opening and reading run off the calling thread behind the
// window's progress pane, whose Stop cancels the device (nothing more is added, nothing said). Each
// Scan of the window's scan dialog is one pass: the pages of a feeder until it has none left, else
// one page; Close ends the acquisition. Every page is offered for saving, saved and added to the
// project on the calling thread (OnTwainPage). Pages saved stay whatever happens later.
//
// Results: 1 done, -563 cancelled by the user, -6 stopped by a page (nothing reported), or a
// failure, which is also in the error report.
#pragma once

#include "engine/bitmapio/scanner/ScannedPage.h"
#include "engine/bitmapio/scanner/ScannerMessageHandler.h"
#include "engine/bitmapio/scanner/ScannerWindow.h"

#include <cstdint>

namespace Vantor {

class CError;
class CImageNumber;

inline constexpr int32_t kScanDone = 1;
inline constexpr int32_t kScanCancelledByUser = -563;
inline constexpr int32_t kScanStopped = -6;
inline constexpr int32_t kScanPageRejected = -804;

inline constexpr int32_t kMessageNoScanner = 11200;
inline constexpr int32_t kMessageScannerGone = 11201;
inline constexpr int32_t kMessageScannerEmpty = 11205;
inline constexpr int32_t kMessageScanFormatNotWritable = 11219;
inline constexpr int32_t kMessageLookingForScanners = 11214;
inline constexpr int32_t kMessageOpeningScanner = 11215;
inline constexpr int32_t kMessageScanningPage = 11216;

// Where the chosen device is kept.
inline constexpr char kScannerSettingsSection[] = "Settings\\Scanner";
inline constexpr char kScannerDeviceValue[] = "Device";

// The image number of scanned pages (messages 10324 and 10323), as a fresh copy.
CImageNumber ScannedPageImageNumber();

} // namespace Vantor

namespace Vantor::BitmapIO {

// What each page needs of its caller.
struct STwainPageContext {
    IScannerWindow* window = nullptr;
    CError* errors = nullptr;
    IScannerMessageHandler* handler = nullptr;
};

// The device chooser; 1 when a device was chosen and kept, -563 when cancelled, else a failure.
int32_t SelectTwainSource(IScannerWindow* window, CError& errors);

// Acquires pages until the user closes the scan dialog (see above). A null window does nothing.
int32_t AcquireFromTwain(IScannerWindow* window, CError& errors, IScannerMessageHandler& handler);

// One page: -6 without a project; -804 for a page of more than 8 bits a sample; else the save
// question: declined 1 (the page is skipped), saved and added 1, a failed save or add -6.
int32_t OnTwainPage(const SScannedPage& page, const STwainPageContext& context);

} // namespace Vantor::BitmapIO
