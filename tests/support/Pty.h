// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace servotrim::testing {

// A pseudo-terminal pair for integration tests: the test plays the far end on
// the master side, the code under test opens slavePath() like a serial port.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    // Writes all bytes to the master side.
    void send(const std::string& bytes) const;
    // Reads what the code under test wrote, waiting up to timeoutMs for each piece
    // until `until` is contained or the time is up.
    std::string receive(int timeoutMs, const std::string& until = {}) const;
    // Closes the master: the slave side sees a hang-up.
    void hangUp();

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;
    std::string slavePath_;
};

} // namespace servotrim::testing
