// SPDX-License-Identifier: Apache-2.0
#include "app/Runtime.h"

#include "link/base/Utf8Path.h"

namespace servotrim {

// Joins the port, line ring, sample history and router into the one context the pages work
// through. The access codes start as a default object until useDataFolder loads them.
// keepEchoJournal takes its path from the data folder set at that moment, so a change of folder
// has to come before it.
Runtime::Runtime(SerialDevice& device, Clock& clock, Ui& ui, const DataFolder& data)
    : port_(device, ring_), context_{state.connection,
                                     state.settings,
                                     state.coordination,
                                     state.homing,
                                     state.sampling,
                                     port_,
                                     clock,
                                     ui,
                                     data,
                                     AccessCodes{},
                                     samples_,
                                     router_}
{
    keepOpenedPortIn(port_, state.settings);
}

Runtime::~Runtime() { shutDown(); }

void Runtime::useDataFolder(const DataFolder& data)
{
    context_.data = data;
    context_.codes = AccessCodes::load(data);
}

void Runtime::keepEchoJournal()
{
    echoJournal_ = std::make_unique<FileEchoJournal>(context_.data.settingsFile(FileEchoJournal::kFileName));
    context_.echoJournal = echoJournal_.get();
}

bool Runtime::traceTo(const std::string& path, std::string& error)
{
    auto trace = TrafficTrace::open(pathFromUtf8(path), context_.clock, error);
    // A failed open leaves the earlier trace attached.
    if (!trace)
        return false;
    port_.setTrace(trace.get());
    trace_ = std::move(trace); // the old one, if any, is no longer in use
    return true;
}

void Runtime::shutDown()
{
    // The receiver was built on the port, so it stops before the port is closed.
    receiver_.stop();
    port_.setTrace(nullptr);
    port_.close();
}

} // namespace servotrim
