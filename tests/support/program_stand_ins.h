#pragma once
// The outside world of a Program under test: a desktop that only writes down what it
// was asked to open, a power switch that only counts, and transfers that never leave
// the machine. No window test may start a browser, power anything off or reach a
// server it did not start itself.

#include "app/program.h"
#include "platform/http.h"
#include "platform/power.h"
#include "support/recording_desktop.h"

#include <memory>
#include <string>
#include <vector>

namespace movara::test {

class CountingPower final : public Power {
public:
    void reboot() override { ++reboots; }
    void power_off() override { ++power_offs; }
    int reboots = 0;
    int power_offs = 0;
};

// Every request fails at once, as with no network.
class NoNetwork final : public Http {
public:
    std::optional<int64_t> content_length(const std::string& /*url*/,
                                          const std::atomic<bool>* /*cancel*/) override {
        return std::nullopt;
    }
    std::optional<std::string> fetch(const std::string& /*url*/,
                                     const std::atomic<bool>* /*cancel*/) override {
        return std::nullopt;
    }
    TransferEnd download(const std::string& /*url*/, const Sink& /*sink*/,
                         const std::atomic<bool>& /*cancel*/, int64_t /*max_bytes*/) override {
        return TransferEnd::Failed;
    }
};

struct ProgramStandIns {
    RecordingDesktop desktop;
    CountingPower power;
    // The files the program gave to the desktop's recent files, in order.
    std::vector<std::string> recent;

    ProgramPorts ports() {
        return {desktop, power, [] { return std::make_unique<NoNetwork>(); },
                [this](const std::string& file) { recent.push_back(file); }};
    }
};

} // namespace movara::test
