/*
 * Runs a scanner for a window: finds and opens the device, then turns each Scan into pages that
 * are saved and added to the project. AcquireFromTwain calls RunPass for each Scan; RunPass calls
 * ReadPage for each page, ReadPageFrames collects the frames on the working thread, and
 * OnTwainPage takes the finished page back on the calling thread. The two threads share one
 * SPageRead, which the calling thread reads once the background run has returned. The device must
 * be cancelled between passes, and AcquireFromTwain does this however the pass ended.
 */
#include "engine/bitmapio/scanner/ScannerAcquisition.h"

#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOLeadToolsLibrary.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/LeadToolsFormats.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <new>

namespace Vantor {

namespace {

// The general failure result; where it is returned here, the reason is already in the error
// report.
constexpr int32_t kScanFailed = -1;
constexpr uint32_t kScanSaveDialogOptions =
    kSaveDialogLayersName | kSaveDialogNoSixteenBits | kSaveDialogNoAlpha | kSaveDialogNoPackBitsOrLzw |
    kSaveDialogRasterFormatsOnly;
constexpr int32_t kMessageScannedPageShort = 10324;
constexpr int32_t kMessageScannedPageLong = 10323;

std::string Message(int32_t id)
{
    return CMessageText(id).GetString();
}

// Vendor and model joined by a space, then the device name in brackets: vendor "A", model "B1" and
// name "test:0" give "A B1 (test:0)". With vendor and model both empty the name stands alone, so a
// label still tells two devices apart.
std::string DeviceLabel(const Platform::SScannerDevice& device)
{
    std::string label = device.vendor;
    if (!device.model.empty()) label += (label.empty() ? "" : " ") + device.model;
    return label.empty() ? device.name : label + " (" + device.name + ")";
}

// An empty result means that no device was chosen yet; both callers test for that.
std::string KeptDevice()
{
    return GetConfiguration().ReadString(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue, "");
}

// Whether the device's chosen source is a document feeder (pages until it is empty).
bool IsFeeder(const Platform::CScanner& scanner)
{
    // A device without a source option counts as a flatbed and gives one page a pass.
    Platform::SScannerOption source;
    if (!scanner.GetOption("source", source)) return false;
    std::string value = source.value;
    // Lower case makes the search independent of spelling: "Automatic Document Feeder" is found by
    // "feeder", "ADF" by "adf". The unsigned char parameter matters, since tolower is undefined
    // for negative char values.
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return value.find("adf") != std::string::npos || value.find("feeder") != std::string::npos ||
           value.find("duplex") != std::string::npos;
}

// Runs work behind the window's progress pane (message textId); whether Stop was pressed, which
// also calls onStop, if any. Stop comes on this thread and the flag is read once RunInBackground
// returned, so a plain bool is enough.
bool RunStoppable(IScannerWindow& window, int32_t textId, const std::function<void(IScanProgress&)>& work,
                  const std::function<void()>& onStop = {})
{
    bool stopped = false;
    window.RunInBackground(Message(textId), work, [&] {
        stopped = true;
        if (onStop) onStop();
    });
    return stopped;
}

// The devices, listed in the background: 1, -563 when stopped, else a failure (in errors).
int32_t ListDevices(IScannerWindow& window, std::vector<Platform::SScannerDevice>& devices, CError& errors)
{
    int32_t status = Platform::kScanGood;
    // No stop action is given, so Stop does not interrupt the listing; it makes the result count
    // as cancelled once the listing has returned, whatever its status was.
    if (RunStoppable(window, kMessageLookingForScanners,
                     [&](IScanProgress&) { status = Platform::ListScanners(devices); }))
        return kScanCancelledByUser;
    if (status != Platform::kScanGood) {
        AddScannerStatus(errors, status);
        return kScanFailed;
    }
    return kScanDone;
}

// What the working thread hands back for one page. It has its own CError so that the thread does
// not write to the caller's report; RunPass appends it afterwards.
struct SPageRead {
    int32_t status = Platform::kScanGood;
    bool reported = false; // the reason is in errors already
    bool stopped = false;
    bool overran = false;  // the page ended early: the device still has data
    CError errors;
    SScannedPage page;
};

// Reads the frames of one page. Runs on the background thread: touches nothing but its arguments.
void ReadPageFrames(Platform::CScanner& scanner, IScanProgress& progress, SPageRead& read)
{
    CScannedPageBuilder builder;
    std::vector<uint8_t> buffer(64 * 1024);
    while (!builder.IsPageComplete()) {
        // One Start for each frame, so a three-pass page goes round this loop three times with the
        // same builder. The frame's format and size are asked for after Start and before the first
        // Read.
        if ((read.status = scanner.Start()) != Platform::kScanGood) return;
        Platform::SScanFrame frame;
        if ((read.status = scanner.GetFrame(frame)) != Platform::kScanGood) return;
        if (!builder.BeginFrame(frame, read.errors)) {
            // Any status but good would do here; reported keeps RunPass from adding a second
            // message for it.
            read.status = Platform::kScanInvalid;
            read.reported = true;
            return;
        }
        for (;;) {
            size_t length = 0;
            read.status = scanner.Read(buffer, length);
            // The end of a frame is the normal way out of the reading loop. Another bad status
            // leaves at once and the lines read so far are dropped, because TakePage is not
            // reached.
            if (read.status == Platform::kScanEndOfFrame) break;
            if (read.status != Platform::kScanGood) return;
            if (!builder.Add(std::span(buffer.data(), length), read.errors)) {
                read.overran = true;
                break;
            }
            progress.SetProgress(builder.GetFrameFraction());
        }
        // Also needed after an overrun: it settles which complete lines the page keeps.
        builder.EndFrame();
        if (read.overran) break;
    }
    // The last status was end of frame, or good after an overrun. Both count as a page read, so an
    // overrun page is still offered for saving, with its message in errors.
    read.status = Platform::kScanGood;
    read.page = builder.TakePage();
}

// Stop calls Cancel from the calling thread while the working thread may be inside Read; that is
// what brings a slow read to an end.
void ReadPage(IScannerWindow& window, Platform::CScanner& scanner, SPageRead& read)
{
    read.stopped = RunStoppable(
        window, kMessageScanningPage,
        [&](IScanProgress& progress) {
            // Running out of memory becomes a status, so bad_alloc does not leave the work
            // function on the other thread and RunPass reports it like a device failure.
            try {
                ReadPageFrames(scanner, progress, read);
            } catch (const std::bad_alloc&) {
                read.status = Platform::kScanNoMemory;
            }
        },
        [&] { scanner.Cancel(); });
}

// One pass: pages until the feeder is empty, else one page. 1 to go on with the next pass. The
// caller cancels the device afterwards.
int32_t RunPass(IScannerWindow& window, Platform::CScanner& scanner, const BitmapIO::STwainPageContext& context,
                bool& rejected)
{
    // Asked anew for each pass, because the scan dialog may have changed the source.
    const bool feeder = IsFeeder(scanner);
    CError& errors = *context.errors;
    for (int32_t pages = 0;; ++pages) {
        SPageRead read;
        ReadPage(window, scanner, read);
        // Appended before the status is looked at: an overrun page has a good status but still
        // brings a message.
        errors.Append(read.errors);
        // Tested before the status, since a cancelled read may end with a bad status that would
        // otherwise be reported as a failure.
        if (read.stopped) return kScanCancelledByUser;
        if (read.status == Platform::kScanNoDocuments) {
            // No documents on the first page means an empty feeder; after one or more pages it is
            // the normal end of the stack and nothing is said.
            if (pages == 0) errors.AddError(kMessageScannerEmpty);
            return kScanDone;
        }
        if (read.status == Platform::kScanCancelled) return kScanCancelledByUser; // the device itself stopped
        if (read.status != Platform::kScanGood) {
            if (!read.reported) AddScannerStatus(errors, read.status);
            return kScanFailed;
        }
        const int32_t answer = BitmapIO::OnTwainPage(read.page, context);
        // A rejected page does not end the pass; the feeder goes on with the next sheet.
        if (answer == kScanPageRejected) rejected = true;
        if (answer == kScanStopped) return kScanStopped;
        // After an overrun the device still holds data of this page, so no further page is started
        // even from a feeder.
        if (read.overran || !feeder) return kScanDone;
    }
}

} // namespace

CImageNumber ScannedPageImageNumber()
{
    CImageNumber number;
    number.SetNamed(kMessageScannedPageShort, kMessageScannedPageLong);
    return number;
}

namespace BitmapIO {

int32_t SelectTwainSource(IScannerWindow* window, CError& errors)
{
    if (!window) return kScanCancelledByUser;
    std::vector<Platform::SScannerDevice> devices;
    if (const int32_t found = ListDevices(*window, devices, errors); found != kScanDone) return found;
    if (devices.empty()) {
        errors.AddError(kMessageNoScanner);
        return kScanFailed;
    }
    const std::string kept = KeptDevice();
    int current = -1;
    std::vector<std::string> labels;
    for (size_t i = 0; i < devices.size(); ++i) {
        labels.push_back(DeviceLabel(devices[i]));
        if (devices[i].name == kept) current = int(i);
    }
    // A kept device that is gone is reported, but the chooser still opens with nothing selected,
    // so another one can be picked.
    if (!kept.empty() && current < 0) errors.AddErrorFormatted(kMessageScannerGone, kept);
    const int chosen = window->ChooseScanner(labels, current);
    // An index outside the list is treated as Cancel, and the kept device stays as it was.
    if (chosen < 0 || size_t(chosen) >= devices.size()) return kScanCancelledByUser;
    // The name is kept rather than the index, since later listings are matched by name and Open
    // takes it.
    GetConfiguration().WriteString(kConfigCurrentUser, kScannerSettingsSection, kScannerDeviceValue,
                                   devices[size_t(chosen)].name.c_str());
    return kScanDone;
}

int32_t AcquireFromTwain(IScannerWindow* window, CError& errors, IScannerMessageHandler& handler)
{
    if (!window) return kScanCancelledByUser;
    std::vector<Platform::SScannerDevice> devices;
    if (const int32_t found = ListDevices(*window, devices, errors); found != kScanDone) return found;
    std::string name = KeptDevice();
    const bool listed = std::any_of(devices.begin(), devices.end(), [&](const auto& d) { return d.name == name; });
    // The order of the tests picks the message: with no kept device and an empty list it is 11200,
    // but a kept "test:7" that is not listed gives 11201 even when the list is empty. Another
    // device is not put in its place.
    if (name.empty() && devices.empty()) {
        errors.AddError(kMessageNoScanner);
        return kScanFailed;
    }
    if (name.empty()) {
        name = devices.front().name;
    } else if (!listed) {
        errors.AddErrorFormatted(kMessageScannerGone, name);
        return kScanFailed;
    }

    std::unique_ptr<Platform::CScanner> scanner;
    int32_t status = Platform::kScanGood;
    // If the device was opened although Stop was pressed, the unique_ptr releases it on return.
    if (RunStoppable(*window, kMessageOpeningScanner,
                     [&](IScanProgress&) { status = Platform::CScanner::Open(name, scanner); }))
        return kScanCancelledByUser;
    if (status != Platform::kScanGood) {
        AddScannerStatus(errors, status);
        return kScanFailed;
    }

    const STwainPageContext context{window, &errors, &handler};
    bool rejected = false;
    int32_t result = kScanDone;
    while (window->AskScan(*scanner)) {
        result = RunPass(*window, *scanner, context, rejected);
        // Done after good and failed passes alike, before the dialog gets the device again.
        scanner->Cancel();
        if (result != kScanDone) break;
    }
    // Said once for the whole acquisition: three deep pages from a feeder still give one error.
    if (rejected) errors.AddLibraryError(kScanPageRejected);
    // Stop during a page ends the acquisition as done, as Close does. Stop while listing or
    // opening has already returned -563 above.
    return result == kScanCancelledByUser ? kScanDone : result;
}

int32_t OnTwainPage(const SScannedPage& page, const STwainPageContext& context)
{
    IScannerMessageHandler& handler = *context.handler;
    // Asked for each page, because the project can close between two pages of a feeder.
    if (!handler.HasProject()) return kScanStopped;
    if (context.window) context.window->BringToFront();
    // A deep page has no pixels to save, so the user is not asked about it.
    if (page.deep) return kScanPageRejected;

    CBitmapFileSaveArguments arguments;
    arguments.colourType = page.grey ? kColourTypeGrey : kColourTypeTrueColour;
    arguments.width = page.width;
    arguments.height = page.height;
    arguments.dialogOptions = kScanSaveDialogOptions;
    if (!handler.AskSaveImageAs(arguments)) return kScanDone;
    // The page is written from memory by the raster writer; a format it does not write (the movie,
    // the HTML pages) would otherwise become a bitmap file under the chosen name.
    if (!BitmapIOInternal::FindLeadToolsSaveFormat(arguments)) {
        context.errors->AddErrorFormatted(kMessageScanFormatNotWritable, arguments.GetFormatName());
        return kScanStopped;
    }

    // The page's own rows; the save converts them to the colour type chosen.
    BitmapIOInternal::SLeadToolsBitmap bitmap;
    Platform::SRasterRows& rows = bitmap.rows;
    rows.width = page.width;
    rows.height = page.height;
    rows.grey = page.grey;
    rows.bitsPerPixel = page.grey ? 8 : 24;
    rows.colourOrder = Platform::kRasterOrderRGB;
    rows.orientation = Platform::kRasterTopDown;
    // The builder's rows have no padding: 9 RGB pixels take 27 bytes.
    rows.bytesPerLine = size_t(page.width) * (page.grey ? 1 : 3);
    bitmap.data = page.pixels;

    const CSmartPtr<IProgressHandler> progressHandler = handler.CreateProgressHandler();
    CProgressNotifier notifier(nullptr, progressHandler.Get(), nullptr);
    const CImageNumber number = ScannedPageImageNumber();
    const bool saved = BitmapIOInternal::SaveWithLeadTools(bitmap, nullptr, *context.errors, CIntPoint(0, 0),
                                                           CIntPoint(page.width, page.height), &notifier, arguments,
                                                           &number);
    // Called before the result is tested, so the progress display also ends when the save failed.
    notifier.Finish();
    if (!saved) return kScanStopped;
    // When adding fails the saved file stays on disk; nothing here deletes it.
    return handler.AddImageFile(arguments.fileName.c_str()) ? kScanDone : kScanStopped;
}

} // namespace BitmapIO

} // namespace Vantor
