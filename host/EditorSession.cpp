#include "EditorSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <optional>
#include <vector>

namespace
{
volatile std::sig_atomic_t signalled = 0;
// Written by the signal handler (write is safe there) so the waiting message loop wakes up.
int signalPipe[2] { -1, -1 };

void onSignal (int)
{
    signalled = 1;
    const char byte = 0;
    [[maybe_unused]] const auto written = write (signalPipe[1], &byte, 1);
}

void installSignalHandlers()
{
    if (signalPipe[0] < 0 && pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        signalPipe[0] = signalPipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction (signal, &action, nullptr);
    // A reader that went away must not end the session in the middle of a line.
    ::signal (SIGPIPE, SIG_IGN);
}

juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    // Parameters without an ID of the format's own fall back to their index as text.
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return juce::String (parameter.getParameterIndex());
}

// Lines may come from any thread the plug-in calls its host on; each goes out whole.
class EventPrinter
{
public:
    // Takes over the object: the var holds the reference that frees it on return, so callers must
    // not touch it afterwards. std::endl flushes, so a reader on a pipe gets the line at once.
    void print (juce::DynamicObject* event)
    {
        const juce::var object (event);
        const juce::ScopedLock lock (printing);
        std::cout << juce::JSON::toString (object, true) << std::endl;
    }

    void printParameterEvent (const char* name, juce::AudioProcessorParameter& parameter, bool withValue)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("event", name);
        event->setProperty ("id", idOf (parameter));
        event->setProperty ("name", parameter.getName (1024));
        if (withValue)
        {
            event->setProperty ("value", parameter.getValue());
            event->setProperty ("text", parameter.getCurrentValueAsText());
        }
        print (event);
    }

private:
    juce::CriticalSection printing;
};

class ParameterReporter : public juce::AudioProcessorParameter::Listener
{
public:
    // JUCE's LV2 host tells its listeners of the bypass port's value on every run: a reporter that
    // hides repeats reports a value only when it differs from the last one of that parameter.
    ParameterReporter (juce::AudioPluginInstance& instance, EventPrinter& out, bool hideRepeats)
        : plugin (instance), printer (out), lastValues ((size_t) instance.getParameters().size())
    {
        for (auto* parameter : plugin.getParameters())
        {
            if (hideRepeats)
                lastValues[(size_t) parameter->getParameterIndex()] = parameter->getValue();
            parameter->addListener (this);
        }
    }

    ~ParameterReporter() override
    {
        for (auto* parameter : plugin.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float value) override
    {
        auto* parameter = plugin.getParameters()[index];
        if (parameter == nullptr)
            return;
        if (auto& last = lastValues[(size_t) index])
        {
            if (*last == value)
                return;
            last = value;
        }
        printer.printParameterEvent ("value", *parameter, true);
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (auto* parameter = plugin.getParameters()[index])
            printer.printParameterEvent (starting ? "gestureBegin" : "gestureEnd", *parameter, false);
    }

private:
    juce::AudioPluginInstance& plugin;
    EventPrinter& printer;
    std::vector<std::optional<float>> lastValues;
};

class PluginWindow : public juce::DocumentWindow
{
public:
    PluginWindow (const juce::String& title, std::function<void()> onClose)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton), closed (std::move (onClose))
    {
        setUsingNativeTitleBar (true);
        // The window's focus goes on to the plug-in's view, so the window manager's focus handover
        // on a click puts the keys in the plug-in's own window instead of the framework's key proxy.
        setWantsKeyboardFocus (false);
    }

    void closeButtonPressed() override { closed(); }

private:
    std::function<void()> closed;
};

// Collects stdin without blocking the message loop; false once stdin has closed.
class CommandReader
{
public:
    bool readLines (juce::StringArray& lines)
    {
        pollfd waiting { STDIN_FILENO, POLLIN, 0 };
        // A timeout of zero returns at once when nothing waits.
        while (poll (&waiting, 1, 0) > 0)
        {
            char buffer[4096];
            const auto got = read (STDIN_FILENO, buffer, sizeof (buffer));
            // Lines already collected stay in the list for the caller to run; text still without
            // its newline never becomes a command.
            if (got <= 0)
                return false;
            pending.append (buffer, (size_t) got);
            // One read may hold several lines or part of one: "state\nsta" yields "state" and
            // keeps "sta" for the next read to complete.
            for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
            {
                lines.add (juce::String::fromUTF8 (pending.data(), (int) end).trim());
                pending.erase (0, end + 1);
            }
        }
        return (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }

private:
    // Raw bytes, so a UTF-8 character split between two reads is decoded only once its line is
    // whole.
    std::string pending;
};

void printState (juce::AudioPluginInstance& plugin, EventPrinter& printer)
{
    juce::Array<juce::var> parameters;
    for (auto* parameter : plugin.getParameters())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", idOf (*parameter));
        entry->setProperty ("name", parameter->getName (1024));
        entry->setProperty ("value", parameter->getValue());
        entry->setProperty ("text", parameter->getCurrentValueAsText());
        parameters.add (juce::var (entry));
    }
    auto* event = new juce::DynamicObject();
    event->setProperty ("event", "state");
    event->setProperty ("parameters", parameters);
    printer.print (event);
}

void runCommand (const juce::String& line, HostedPlugin& plugin, EventPrinter& printer)
{
    juce::String error;
    if (line.startsWith ("set ") && line.contains ("="))
    {
        // The first equals sign splits the setting: "set a=b=c" gives the name a and the text b=c.
        const auto setting = line.fromFirstOccurrenceOf ("set ", false, false).trim();
        plugin.setParameterFromText (setting.upToFirstOccurrenceOf ("=", false, false),
                                     setting.fromFirstOccurrenceOf ("=", false, false), error);
    }
    else if (line == "state")
        printState (plugin.instance(), printer);
    else if (line.isNotEmpty())
        error = "unknown command: " + line;

    if (error.isNotEmpty())
    {
        auto* event = new juce::DynamicObject();
        event->setProperty ("event", "error");
        event->setProperty ("message", error);
        printer.print (event);
    }
}
} // namespace

int runEditorSession (HostedPlugin& plugin)
{
    installSignalHandlers();
    auto& instance = plugin.instance();
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        std::cerr << "brisolt-host: the plug-in has no editor" << std::endl;
        return 1;
    }

    // JUCE's LV2 host exchanges parameter messages with the plug-in only in its run calls, so an
    // LV2 session processes silence at the real-time pace between messages, as a host's audio does.
    const bool lv2 = instance.getPluginDescription().pluginFormatName == "LV2";
    EventPrinter printer;
    ParameterReporter reporter (instance, printer, lv2);
    juce::String reason;
    const auto endSession = [&reason] (const char* why) {
        if (reason.isNotEmpty())
            return;
        reason = why;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    const auto title = instance.getName() + " - brisolt-host";
    PluginWindow window (title, [&endSession] { endSession ("window"); });
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! window.isShowing() && juce::Time::getMillisecondCounter() < deadline && signalled == 0)
        pumpMessages (10);
    if (! window.isShowing())
    {
        std::cerr << "brisolt-host: the editor's window did not show (is there a display?)" << std::endl;
        window.clearContentComponent();
        return 1;
    }
    {
        auto* ready = new juce::DynamicObject();
        ready->setProperty ("event", "ready");
        ready->setProperty ("title", title);
        ready->setProperty ("pid", (int) getpid());
        ready->setProperty ("width", editor->getWidth());
        ready->setProperty ("height", editor->getHeight());
        printer.print (ready);
    }

    CommandReader commands;
    const auto readCommands = [&] {
        juce::StringArray lines;
        const bool open = commands.readLines (lines);
        for (const auto& line : lines)
            runCommand (line, plugin, printer);
        return open;
    };
    if (lv2)
    {
        // Each paced block serves the message loop while it waits for the clock.
        juce::AudioBuffer<float> silence (instance.getTotalNumOutputChannels(), 480);
        while (reason.isEmpty())
        {
            silence.clear();
            plugin.renderRaw (silence);
            const bool open = readCommands();
            if (signalled != 0)
                reason = "signal";
            else if (! open)
                reason = "stdin";
        }
    }
    else
    {
        // The loop sleeps until an event, a message, a command or a signal arrives, as a host's
        // does: polling it would cost the session more than an idle plug-in window.
        juce::LinuxEventLoop::registerFdCallback (STDIN_FILENO, [&] (int) {
            if (! readCommands())
                endSession ("stdin");
        });
        if (signalPipe[0] >= 0)
            juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [&endSession] (int) { endSession ("signal"); });
        if (signalled != 0)
            endSession ("signal");
        else
            juce::MessageManager::getInstance()->runDispatchLoop();
        juce::LinuxEventLoop::unregisterFdCallback (STDIN_FILENO);
        if (signalPipe[0] >= 0)
            juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
    }

    // The editor goes before the window and the instance, as hosts close a plug-in window.
    window.clearContentComponent();
    editor.reset();
    window.setVisible (false);
    auto* closed = new juce::DynamicObject();
    closed->setProperty ("event", "closed");
    closed->setProperty ("reason", reason);
    printer.print (closed);
    return 0;
}
