// SPDX-License-Identifier: Apache-2.0
#include "link/WinSerialDevice.h"

#include "link/ComPortNames.h"
#include "link/SerialPort.h"
#include "link/WinSerialLine.h"
#include "link/base/WideText.h"

#include <algorithm>
#include <chrono>
#include <cwctype>

namespace servotrim {

namespace {

// How much longer than the driver's own read time-out to wait for it.
constexpr DWORD kGraceMs = 1000;
// Writes go out in pieces, each with its own time limit.
constexpr std::size_t kWriteChunk = 4096;

enum class Completion { Done, TimedOut, Failed };

// Waits at most waitMs for an overlapped operation and cancels it when it
// is still pending then; transferred holds what it moved either way.
Completion complete(HANDLE port, OVERLAPPED& operation, DWORD waitMs, DWORD& transferred, DWORD& error)
{
    const DWORD waited = ::WaitForSingleObject(operation.hEvent, waitMs);
    if (waited != WAIT_OBJECT_0)
        ::CancelIoEx(port, &operation);
    const bool done = ::GetOverlappedResult(port, &operation, &transferred, TRUE) != 0;
    transferred = static_cast<DWORD>(operation.InternalHigh);
    if (done)
        return Completion::Done;
    error = ::GetLastError();
    // The port's own time-out ends a read as a success on Windows; Wine
    // reports it as an error, with the bytes that came.
    if (error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT)
        return Completion::TimedOut;
    return waited != WAIT_OBJECT_0 && error == ERROR_OPERATION_ABORTED ? Completion::TimedOut : Completion::Failed;
}

// One program per port. The driver refuses a second handle to a COM port,
// but not every driver does (nor Wine): the tools also hold a named object
// for the port as long as they have it open.
HANDLE lockPort(const std::string& devicePath, bool& inUse)
{
    std::wstring name = L"Local\\servotrim-port-";
    for (const wchar_t c : wideFromUtf8(devicePath))
        name.push_back(c == L'\\' ? L'/' : static_cast<wchar_t>(std::towupper(c)));
    const HANDLE lock = ::CreateMutexW(nullptr, FALSE, name.c_str());
    inUse = lock != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (inUse) {
        ::CloseHandle(lock);
        return nullptr;
    }
    return lock;
}

// How often to look for input where the driver cannot wait for it.
constexpr DWORD kPollMs = 5;

// Whether the driver still answers for the port: a removed adapter does not.
bool portAnswers(HANDLE port)
{
    DWORD lineErrors = 0;
    COMSTAT status{};
    return ::ClearCommError(port, &lineErrors, &status) != 0;
}

bool hasInput(HANDLE port)
{
    DWORD lineErrors = 0;
    COMSTAT status{};
    return ::ClearCommError(port, &lineErrors, &status) != 0 && status.cbInQue > 0;
}

DWORD waitLimit(int timeoutMs, DWORD extraMs)
{
    return timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs) + extraMs;
}

} // namespace

void configureLine(DCB& line, int baud)
{
    if (std::find(kBaudTable.begin(), kBaudTable.end(), baud) != kBaudTable.end())
        line.BaudRate = static_cast<DWORD>(baud);
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fDsrSensitivity = FALSE;
    line.fTXContinueOnXoff = TRUE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    // A framing error would otherwise stop every read until it is cleared.
    line.fAbortOnError = FALSE;
}

COMMTIMEOUTS readTimeouts(int timeoutMs)
{
    COMMTIMEOUTS timeouts{};
    if (timeoutMs == 0) {
        timeouts.ReadIntervalTimeout = MAXDWORD; // what is there, at once
    } else {
        // A total time-out alone: every driver (and Wine) keeps it, where the
        // "return at the first byte" combination is not kept by all.
        timeouts.ReadTotalTimeoutConstant = timeoutMs < 0 ? MAXDWORD - 1 : static_cast<DWORD>(timeoutMs);
    }
    return timeouts;
}

int transmissionMs(std::size_t bytes, unsigned long baud)
{
    if (baud == 0)
        baud = 9600; // the slowest rate of the table
    return static_cast<int>((bytes * 10 * 1000 + baud - 1) / baud);
}

std::string windowsErrorText(DWORD error)
{
    wchar_t buffer[512] = {};
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                          buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    std::string text = utf8FromWide(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error) : text;
}

WinSerialDevice::WinSerialDevice()
    : readEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      waitEvent_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      // Auto-reset: one wake ends one wait, the one in progress or the next.
      wakeEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

WinSerialDevice::~WinSerialDevice()
{
    close();
    for (void* event : {readEvent_, writeEvent_, waitEvent_, wakeEvent_}) {
        if (event != nullptr)
            ::CloseHandle(event);
    }
}

void WinSerialDevice::setError(const std::string& what, unsigned long error)
{
    const std::string text = what + ": " + windowsErrorText(error);
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = text;
}

std::string WinSerialDevice::lastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

bool WinSerialDevice::open(const std::string& path, int baud)
{
    close();
    const std::string devicePath = comDevicePath(path);
    bool lockedElsewhere = false;
    const HANDLE lock = lockPort(devicePath, lockedElsewhere);
    if (lock == nullptr) {
        setError(lockedElsewhere ? path + ": " + std::string(kInUse) : path + " (lock)",
                 lockedElsewhere ? ERROR_ACCESS_DENIED : ::GetLastError());
        return false;
    }
    const HANDLE port = ::CreateFileW(wideFromUtf8(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // Windows grants a COM port to one handle at a time: a refusal means
        // another program has it.
        const bool inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        setError(inUse ? path + ": " + std::string(kInUse) : path, error);
        ::CloseHandle(lock);
        return false;
    }
    auto fail = [&](const char* step) {
        setError(path + step, ::GetLastError());
        ::CloseHandle(port);
        ::CloseHandle(lock);
        return false;
    };
    DCB line{};
    line.DCBlength = sizeof line;
    if (!::GetCommState(port, &line))
        return fail(" (not a serial device)");
    configureLine(line, baud);
    if (!::SetCommState(port, &line))
        return fail(" (settings)");
    readTimeoutMs_ = 10;
    COMMTIMEOUTS timeouts = readTimeouts(readTimeoutMs_);
    if (!::SetCommTimeouts(port, &timeouts))
        return fail(" (time-outs)");
    if (!::SetCommMask(port, EV_RXCHAR))
        return fail(" (events)");
    ::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    DWORD lineErrors = 0;
    ::ClearCommError(port, &lineErrors, nullptr);
    DCB actual{};
    actual.DCBlength = sizeof actual;
    baud_.store(::GetCommState(port, &actual) ? actual.BaudRate : line.BaudRate);
    ::ResetEvent(wakeEvent_); // a wake meant for the port closed before
    pollForInput_ = false;
    portLock_ = lock;
    handle_.store(port);
    return true;
}

bool WinSerialDevice::setReadTimeout(void* handle, int timeoutMs)
{
    if (timeoutMs == readTimeoutMs_)
        return true;
    COMMTIMEOUTS timeouts = readTimeouts(timeoutMs);
    if (!::SetCommTimeouts(handle, &timeouts))
        return false;
    readTimeoutMs_ = timeoutMs;
    return true;
}

int WinSerialDevice::read(unsigned char* buffer, std::size_t capacity, int timeoutMs)
{
    const HANDLE port = handle_.load();
    if (port == nullptr)
        return kLost;
    if (capacity == 0)
        return 0;
    if (!setReadTimeout(port, timeoutMs)) {
        setError("device lost", ::GetLastError());
        return kLost;
    }
    OVERLAPPED operation{};
    operation.hEvent = readEvent_;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(capacity, 1U << 16));
    DWORD got = 0;
    DWORD error = 0;
    if (!::ReadFile(port, buffer, ask, nullptr, &operation) && (error = ::GetLastError()) != ERROR_IO_PENDING) {
        setError("read", error);
        return kLost;
    }
    if (complete(port, operation, waitLimit(timeoutMs, kGraceMs), got, error) == Completion::Failed) {
        setError("read", error);
        return kLost;
    }
    if (got > 0)
        return static_cast<int>(got);
    // Silence, or a port that went away without failing the read: the driver
    // still answers for a port that is there.
    if (!portAnswers(port)) {
        setError("device lost", ::GetLastError());
        return kLost;
    }
    return 0;
}

bool WinSerialDevice::write(const char* data, std::size_t length)
{
    const HANDLE port = handle_.load();
    if (port == nullptr)
        return false;
    std::size_t done = 0;
    while (done < length) {
        const auto chunk = static_cast<DWORD>(std::min(length - done, kWriteChunk));
        OVERLAPPED operation{};
        operation.hEvent = writeEvent_;
        DWORD sent = 0;
        DWORD error = 0;
        Completion result = Completion::Failed;
        if (::WriteFile(port, data + done, chunk, nullptr, &operation) ||
            (error = ::GetLastError()) == ERROR_IO_PENDING) {
            // The bytes' own time on the line plus the stall limit.
            const DWORD limit =
                static_cast<DWORD>(writeLimitMs_) + static_cast<DWORD>(transmissionMs(chunk, baud_.load()));
            result = complete(port, operation, limit, sent, error);
        }
        if (result == Completion::Done && sent == 0)
            result = Completion::TimedOut; // nothing moves
        if (result != Completion::Done) {
            setError(result == Completion::TimedOut ? "write stalled" : "write",
                     result == Completion::TimedOut ? ERROR_TIMEOUT : error);
            // Drop the cut-off command rather than let it join the next one.
            ::PurgeComm(port, PURGE_TXABORT | PURGE_TXCLEAR);
            return false;
        }
        done += sent;
    }
    return true;
}

WinSerialDevice::InputWait WinSerialDevice::waitForInputEvent(void* handle, int timeoutMs)
{
    const HANDLE port = handle;
    OVERLAPPED operation{};
    operation.hEvent = waitEvent_;
    DWORD events = 0;
    if (!::WaitCommEvent(port, &events, &operation) && ::GetLastError() != ERROR_IO_PENDING)
        return portAnswers(port) ? InputWait::NoEvents : InputWait::Input;
    // Bytes that came before the wait began raise no event: look for them.
    InputWait result = InputWait::Input;
    if (!hasInput(port)) {
        const HANDLE inputOrWake[] = {waitEvent_, wakeEvent_};
        const DWORD woke = ::WaitForMultipleObjects(2, inputOrWake, FALSE, waitLimit(timeoutMs, 0));
        result = woke == WAIT_OBJECT_0 ? InputWait::Input : InputWait::WokenOrTimeUp;
    }
    // The wait must be over before its OVERLAPPED goes out of scope.
    ::CancelIoEx(port, &operation);
    DWORD ignored = 0;
    const bool completed = ::GetOverlappedResult(port, &operation, &ignored, TRUE) != 0;
    if (result == InputWait::Input && !(completed && (events & EV_RXCHAR) != 0) && !hasInput(port))
        return portAnswers(port) ? InputWait::NoEvents : InputWait::Input; // ended without a byte
    return result;
}

bool WinSerialDevice::waitForInput(int timeoutMs)
{
    std::lock_guard<std::mutex> lock(waitMutex_);
    const HANDLE port = handle_.load();
    if (port == nullptr)
        return true; // read() says what is wrong
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    if (!pollForInput_) {
        const InputWait result = waitForInputEvent(port, timeoutMs);
        if (result != InputWait::NoEvents)
            return result == InputWait::Input;
        // A driver whose event wait ends without cause (Wine's on a
        // pseudo-terminal): look for bytes every few milliseconds instead.
        pollForInput_ = true;
    }
    for (;;) {
        if (hasInput(port) || !portAnswers(port))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (timeoutMs >= 0 && left.count() <= 0)
            return false;
        const DWORD nap = timeoutMs < 0 ? kPollMs : static_cast<DWORD>(std::min<long long>(left.count(), kPollMs));
        if (::WaitForSingleObject(wakeEvent_, nap) == WAIT_OBJECT_0)
            return false;
    }
}

void WinSerialDevice::wake() { ::SetEvent(wakeEvent_); }

void WinSerialDevice::close()
{
    if (handle_.load() == nullptr)
        return;
    ::SetEvent(wakeEvent_); // ends a wait in progress, which holds waitMutex_
    std::lock_guard<std::mutex> lock(waitMutex_);
    if (const HANDLE port = handle_.exchange(nullptr); port != nullptr)
        ::CloseHandle(port);
    if (portLock_ != nullptr) {
        ::CloseHandle(portLock_);
        portLock_ = nullptr;
    }
}

} // namespace servotrim
