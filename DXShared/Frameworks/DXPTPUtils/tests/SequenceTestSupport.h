#pragma once

#include "DXPTPDeviceInfo.h"
#include "DXPTPNilSequence.h"
#include "DXPTPResponse.h"
#include "ManualCameraClock.h"
#include "SimulatedPtpCamera.h"

#include <gtest/gtest.h>

#include <future>

// A simulated camera on a manual clock, with the device info it reports.
struct SimulatedCameraFixture {
    explicit SimulatedCameraFixture(uint16_t vendorID)
        : clock(std::make_shared<platform::ManualCameraClock>()), camera(vendorID, clock) {}

    std::shared_ptr<DXPTPDeviceInfo> deviceInfo() {
        DXPTPNilSequence reader;
        reader.setClock(clock);
        auto response = reader.executeRequest(DXPTPRequest::requestWithOperationCode(0x1001), &camera, nullptr);
        return response ? DXPTPDeviceInfo::deviceInfoWithData(response->inData()) : nullptr;
    }

    // Runs `body` on a worker thread, as the application runs sequences.
    template <typename Body>
    static auto onWorker(Body body) {
        return std::async(std::launch::async, std::move(body));
    }

    std::shared_ptr<platform::ManualCameraClock> clock;
    platform::SimulatedPtpCamera camera;
};

// Moves the manual clock on by `step` whenever a thread waits on it while the camera has
// answered everything it received (so a request in flight is not timed out by the driving),
// until `future` is ready; gives up after `realLimit`. After each step the woken thread gets
// a moment to leave its wait, so one slow wake-up is not mistaken for a long wait.
template <typename Future>
bool driveClockUntilReady(SimulatedCameraFixture& fx, Future& future, double step,
                          std::chrono::milliseconds realLimit = std::chrono::seconds(30)) {
    const auto giveUp = std::chrono::steady_clock::now() + realLimit;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
            return true;
        }
        if (fx.clock->waitForWaiters(1, std::chrono::milliseconds(20)) && fx.camera.waitUntilIdle()) {
            fx.clock->advanceSeconds(step);
            future.wait_for(std::chrono::milliseconds(1));
        }
    }
    return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

template <typename Future>
bool finishesSoon(Future& future) {
    return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

template <typename Future>
bool stillRunning(Future& future) {
    return future.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout;
}
