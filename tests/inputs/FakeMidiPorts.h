// A MIDI system for tests: its ports are a list of names that a test changes (a device plugged
// in or pulled out), and an open port is a record of which port each input holds. Messages are
// sent through MidiInput::callback as a port's would be. Installed for the life of the object.
// Test thread.
#pragma once
#include <string>
#include <vector>

#include "input/MidiInput.h"

class FakeMidiPorts : public MidiPorts {
  public:
    explicit FakeMidiPorts(std::vector<std::string> names = {}) : ports(std::move(names)) {
        MidiInput::usePorts(this);
    }
    ~FakeMidiPorts() override { MidiInput::usePorts(nullptr); }

    std::vector<std::string> names(std::string& error) override {
        if (!system) error = "no MIDI system (test)";
        return system ? ports : std::vector<std::string>{};
    }
    bool open(int input, unsigned port, std::string& error) override {
        if (port >= ports.size()) {
            error = "no such port";
            return false;
        }
        opened[input] = ports[port];
        return true;
    }
    void close(int input) override { opened[input].clear(); }

    std::vector<std::string> ports;
    bool system = true;     // false: there is no MIDI system at all
    std::string opened[2];  // the name of the port each input holds, "" for none
};
