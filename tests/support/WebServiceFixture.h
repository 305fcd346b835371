#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "services/TemporaryConfigHome.h"
#include "processor/PluginProcessor.h"
#include "support/StandInWebService.h"

// A processor whose settings point at a stand-in web service, in a home of its own.
class WebServiceFixture : public ::testing::Test
{
protected:
    static constexpr const char* apiKey = "k3yOfTheAnalyticsEndpoint0123456789ABCDE";
    static constexpr int threadEndWaitMs = 30000;

    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body.
        ASSERT_TRUE (service.isListening());
        setBaseUrl (service.baseUrl());
        ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::analyticsApiKey, apiKey));
    }

    void setBaseUrl (const juce::String& address) const
    {
        processor->analytics.getSettings()->setValue (SettingsKeys::webServiceBaseUrl, address);
    }

    // The update check and the upload after it, to their end.
    void runUpdateThread() const
    {
        processor->updateChecker.startIfNotYetRun();
        // Once the thread has ended, no request of its own can still be on its way when a test
        // reads them.
        ASSERT_TRUE (processor->updateChecker.waitForThreadToExit (threadEndWaitMs));
    }

    std::vector<StandInWebService::Request> requestsTo (const juce::String& path) const
    {
        std::vector<StandInWebService::Request> matching;
        for (const auto& request : service.received())
            if (request.path == path)
                matching.push_back (request);
        return matching;
    }

    // The order matters: the home exists before the processor is built, and the processor is
    // destroyed before the service and the home.
    TemporaryConfigHome home;
    StandInWebService service;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
};
