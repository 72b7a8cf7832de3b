// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace servotrim {

// Remembers, outside the motor, the operator's K66 of each motor whose
// echo-off bit the tool has set and not yet put back. A run that ends
// without its exit sequence (killed, the computer's power cut) leaves the
// bit in the motor; the next run finds it here and does not take the tool's
// bit for the operator's.
class EchoJournal {
public:
    virtual ~EchoJournal() = default;
    // The operator's K66 recorded for the motor with this serial number.
    virtual std::optional<int> pending(const std::string& serial) = 0;
    virtual void record(const std::string& serial, int operatorsK66) = 0;
    virtual void clear(const std::string& serial) = 0;
};

// One line a motor, "<serial> <K66>", in a small file of the user's
// settings; replaced whole on every change.
class FileEchoJournal : public EchoJournal {
public:
    explicit FileEchoJournal(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<int> pending(const std::string& serial) override;
    void record(const std::string& serial, int operatorsK66) override;
    void clear(const std::string& serial) override;

    // The file's place under set/ (the settings folder decides where it is).
    static constexpr const char* kFileName = "set/EchoPending.set";

private:
    std::filesystem::path file_;
};

} // namespace servotrim
