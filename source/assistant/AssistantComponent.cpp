/*
 * Lays out and paints the assistant's question panel and turns clicks into calls on the
 * processor's assistant. Each row of options is described by a Question, which points at the
 * buttons and refers to the member holding the chosen index, so clicks and fonts can loop over the
 * rows. Connecting passes the three indices to startMeasure. A 500 ms timer, running since
 * construction, polls the assistant's status and flags, writes the info line and hides the panel
 * after a successful run. Positions are design units multiplied by the scale, so a new scale has
 * to refresh both fonts and bounds.
 */
#include "assistant/AssistantComponent.h"

#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
using Widgets::R;

constexpr float textPointHeight = 20.0f;
constexpr float infoPointHeight = 13.0f;
constexpr float kerning = -0.005f;
constexpr int timerIntervalMs = 500;
constexpr int maxDots = 3;
// Counted in timer ticks of 500 ms: from a tickCount of 0 the panel can hide itself after 2 s at
// the earliest, and justOpened lasts 1 s.
constexpr int ticksBeforeSelfHiding = 4;
constexpr int ticksWhileJustOpened = 2;

juce::Font lightFont (float scale)
{
    return Widgets::makeFont (EmbeddedFonts::Face::interTightLight, textPointHeight * scale, kerning);
}

juce::Font semiBoldFont (float scale)
{
    return Widgets::makeFont (EmbeddedFonts::Face::interTightSemiBold, textPointHeight * scale, kerning);
}

juce::Font infoFont (float scale)
{
    return Widgets::makeFont (EmbeddedFonts::Face::interTightLight, infoPointHeight * scale);
}

// Separator positions in design units, each in the gap between two options of its row.
constexpr float separatorWidth = 8.0f;
constexpr float rowHeight = 28.0f;
constexpr float aggressivityRowY = 213.25f;
constexpr float loudnessRowY = 324.0f;
constexpr float tonalRowY = 430.5f;
constexpr float aggressivitySeparatorsX[] = { 328.0f, 414.0f, 468.0f };
constexpr float loudnessSeparatorsX[] = { 338.0f, 417.0f, 477.0f };
constexpr float tonalSeparatorX = 432.0f;

// The loudness row, options and separators alike, sits a quarter unit left of the design grid.
juce::AffineTransform loudnessRowShift (float scale)
{
    // Component bounds are whole pixels, so the quarter unit is kept as a transform. Buttons and
    // separators both use it and stay aligned.
    return juce::AffineTransform::translation (-0.25f * scale, 0.0f);
}
} // namespace

AssistantComponent::CustomConnectButton::CustomConnectButton()
{
    setClickingTogglesState (false);
    font = lightFont (1.0f);
}

void AssistantComponent::CustomConnectButton::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    font = lightFont (scale);
    repaint();
}

void AssistantComponent::CustomConnectButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setFont (font);
    g.setColour (juce::Colour (down ? downColour : highlighted ? highlightedColour : normalColour));
    g.drawText (getButtonText(), getLocalBounds(), justification, true);
}

// The questions hold pointers and references to this object's own members, so a copied panel would
// drive the buttons of the first one; the header forbids copying.
AssistantComponent::AssistantComponent (VorlaneAudioProcessor& ownerProcessor)
    : processor (ownerProcessor),
      infoLabel ("Info", AssistantOstrel::idleText),
      headlineLabel ("Headline", "Suggest A Start"),
      aggressivityLabel ("Aggressivity", "How aggressive should it sound?"),
      loudnessLabel ("Loudness", "How loud do you want it?"),
      tonalLabel ("Tonal", "Which tonality do you prefer?"),
      questions { Question { "Aggressivity", { &smoothButton, &mediumButton, &boldButton, &aggressiveButton }, aggressivityChoice },
                  Question { "Loudness", { &naturalButton, &normalButton, &loudButton, &extremeButton }, loudnessChoice },
                  Question { "Tonal", { &controlledButton, &livelyButton }, tonalChoice } }
{
    setUpLabel (headlineLabel, juce::Colour (greyTextColour), semiBoldFont (scale));

    addAndMakeVisible (connectButton);
    connectButton.setButtonText ("Connect To Server");
    connectButton.addListener (this);

    setUpLabel (infoLabel, juce::Colour (greyTextColour), infoFont (scale));
    for (auto* label : { &aggressivityLabel, &loudnessLabel, &tonalLabel })
        setUpLabel (*label, juce::Colours::white, semiBoldFont (scale));

    // The last argument is the index of the preselected option: Bold, Loud and Lively.
    setUpOptions (questions[0], { "Smooth", "Medium", "Bold", "Aggressive" }, 2);
    setUpOptions (questions[1], { "Natural", "Normal", "Loud", "Extreme" }, 2);
    setUpOptions (questions[2], { "Controlled", "Lively" }, 1);

    closeButton.useCloseIcon();
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    startTimer (timerIntervalMs);
}

AssistantComponent::~AssistantComponent()
{
    // The assistant belongs to the processor and would carry on with its run after the panel is
    // gone, so the run is reset here.
    stopTimer();
    processor.assistant.resetForReopen();
}

void AssistantComponent::setUpLabel (juce::Label& label, juce::Colour colour, const juce::Font& font)
{
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

// The texts must hold an entry for each option, since the iterator moves on without a check. The
// default is set before the listener is added and without notification, so it isn't logged as a
// user's choice. A const Question still lets choice be written, because it is a reference to the
// panel's member.
void AssistantComponent::setUpOptions (const Question& question, std::initializer_list<const char*> texts,
                                       int defaultChoice)
{
    auto text = texts.begin();
    for (auto* option : question.options)
    {
        option->setButtonText (*text++);
        option->onColour = juce::Colour (selectedColour);
        option->offColour = juce::Colours::white;
    }
    question.options[(size_t) defaultChoice]->setToggleState (true, juce::dontSendNotification);
    question.choice = defaultChoice;
    for (auto* option : question.options)
    {
        addAndMakeVisible (*option);
        option->addListener (this);
        option->font = lightFont (scale);
    }
}

void AssistantComponent::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    applyFonts();
    // A new scale with unchanged bounds brings no resize call of its own, so the layout is redone
    // here.
    resized();
    repaint();
}

void AssistantComponent::applyFonts()
{
    headlineLabel.setFont (semiBoldFont (scale));
    infoLabel.setFont (infoFont (scale));
    for (auto* label : { &aggressivityLabel, &loudnessLabel, &tonalLabel })
        label->setFont (semiBoldFont (scale));
    for (const auto& question : questions)
        for (auto* option : question.options)
        {
            option->setScale (scale);
            option->font = lightFont (scale);
        }
    connectButton.setScale (scale);
}

int AssistantComponent::columnLeft() const
{
    // At scale 1 a panel 1000 wide gives 85, and one 800 wide gives -15, which cuts the column
    // equally on both sides.
    return juce::roundToInt (((float) getWidth() - columnWidth * scale) * 0.5f);
}

juce::Rectangle<int> AssistantComponent::designBounds (float x, float y, float w, float h) const
{
    return { columnLeft() + R (x, scale), R (y, scale), R (w, scale), R (h, scale) };
}

void AssistantComponent::resized()
{
    const auto width = getWidth();
    const auto headlineWidth = R (215, scale);
    // The headline is centred on the panel itself, not placed in the column. Its half unit is a
    // transform because bounds are whole pixels.
    headlineLabel.setBounds ((width - headlineWidth) / 2, R (89.75f, scale), headlineWidth, R (28, scale));
    headlineLabel.setTransform (juce::AffineTransform::translation (0.5f * scale, 0.0f));

    aggressivityLabel.setBounds (designBounds (247, 178, 336, 28));
    smoothButton.setBounds (designBounds (247, 213.25f, 83, 28));
    mediumButton.setBounds (designBounds (334, 213.25f, 82, 28));
    boldButton.setBounds (designBounds (420, 213.25f, 50, 28));
    aggressiveButton.setBounds (designBounds (474, 213.25f, 108, 28));

    loudnessLabel.setBounds (designBounds (247, 288.25f, 336, 28));
    naturalButton.setBounds (designBounds (263, 324, 78, 28));
    normalButton.setBounds (designBounds (344, 324, 75, 28));
    loudButton.setBounds (designBounds (423, 324, 56, 28));
    extremeButton.setBounds (designBounds (483, 324, 83, 28));
    for (auto* option : questions[1].options)
        option->setTransform (loudnessRowShift (scale));

    tonalLabel.setBounds (designBounds (247, 398.5f, 336, 28));
    controlledButton.setBounds (designBounds (331, 430.5f, 103, 28));
    livelyButton.setBounds (designBounds (438, 430.5f, 61, 28));

    connectButton.setBounds (designBounds (287, 530, 256, 30).translated (0, 1));
    infoLabel.setBounds (designBounds (207, 564, 416, 37));

    const auto padding = R (15, scale);
    const auto inset = R (30, scale);
    // With a padding of 15 and an inset of 30 in a panel 1000 wide, the box is 45 square, starts
    // at x = 937, y = 15 and ends 18 short of the right edge.
    const auto side = juce::jmax (0, 3 * padding);
    closeButton.padding = padding;
    closeButton.setBounds (width - inset - 2 * padding - 3, inset - padding, side, side);
}

std::vector<juce::Rectangle<int>> AssistantComponent::separatorRow (const float* xs, size_t count, float y) const
{
    std::vector<juce::Rectangle<int>> boxes;
    for (size_t i = 0; i < count; ++i)
        boxes.push_back (designBounds (xs[i], y, separatorWidth, rowHeight));
    return boxes;
}

std::vector<juce::Rectangle<int>> AssistantComponent::separatorBoxes() const
{
    auto boxes = separatorRow (aggressivitySeparatorsX, std::size (aggressivitySeparatorsX), aggressivityRowY);
    for (const auto& box : separatorRow (loudnessSeparatorsX, std::size (loudnessSeparatorsX), loudnessRowY))
        boxes.push_back (box);
    boxes.push_back (designBounds (tonalSeparatorX, tonalRowY, separatorWidth, rowHeight));
    return boxes;
}

void AssistantComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veilColour));
    g.setFont (lightFont (scale));
    g.setColour (juce::Colours::white);
    const auto drawSeparator = [&g] (juce::Rectangle<int> box) { g.drawText ("|", box, juce::Justification::centred, false); };

    for (const auto& box : separatorRow (aggressivitySeparatorsX, std::size (aggressivitySeparatorsX), aggressivityRowY))
        drawSeparator (box);
    {
        // The shift holds for this row only. Leaving the block restores the transform, or the
        // tonal separator below would move as well.
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (loudnessRowShift (scale));
        for (const auto& box : separatorRow (loudnessSeparatorsX, std::size (loudnessSeparatorsX), loudnessRowY))
            drawSeparator (box);
    }
    drawSeparator (designBounds (tonalSeparatorX, tonalRowY, separatorWidth, rowHeight));
}

void AssistantComponent::buttonClicked (juce::Button* button)
{
    if (button == &connectButton)
        return connect();
    if (button == &closeButton)
        return close();
    for (const auto& question : questions)
        for (auto* option : question.options)
            if (option == button)
                return choose (question, *option);
}

// Keeps one option lit per question. The clicked button must be one of the question's options, as
// buttonClicked ensures; otherwise the index would equal the option count.
void AssistantComponent::choose (const Question& question, Widgets::ToggleButton& clicked)
{
    const auto index = (int) std::distance (question.options.begin(),
                                            std::find (question.options.begin(), question.options.end(), &clicked));
    if (question.choice == index)
    {
        // A click on the chosen option may have switched it off, so it is lit again; the choice
        // stays and nothing is logged.
        clicked.setToggleState (true, juce::dontSendNotification);
        return;
    }
    for (auto* option : question.options)
        option->setToggleState (option == &clicked, juce::dontSendNotification);
    question.choice = index;
    juce::Logger::writeToLog (juce::String (question.logName) + ": " + clicked.getButtonText());
}

// Pressing again during a run starts over, because startMeasure first stops the old worker and
// timer. The press is counted whatever becomes of the run. The arguments go in the order tonal,
// loudness, aggressivity, not in the order on screen.
void AssistantComponent::connect()
{
    processor.analytics.numOfAiUse.fetch_add (1);
    processor.assistant.startMeasure (tonalChoice, loudnessChoice, aggressivityChoice);
}

// Hides the panel without touching its choices, so the same answers are sent at the next connect,
// though the assistant's own copies go back to -1.
void AssistantComponent::close()
{
    juce::Logger::writeToLog ("Exit button clicked!");
    processor.assistant.resetForReopen();
    setVisible (false);
}

void AssistantComponent::timerCallback()
{
    // Runs through one, two, three and no dots, a cycle of 2 s.
    dots = dots.length() >= maxDots ? juce::String() : dots + ".";
    const auto status = processor.assistant.getStatusMessage();
    infoLabel.setText (statusLine (status), juce::dontSendNotification);
    ++tickCount;
    // While justOpened is set, the success text of an earlier run can't close the panel. It is
    // tested before it is cleared below, so the tick that clears it doesn't hide the panel either.
    // Hiding here leaves the assistant alone, unlike close, so its later analytics step still
    // runs.
    if (runHasSucceeded (status) && ! justOpened && tickCount >= ticksBeforeSelfHiding)
        setVisible (false);
    if (justOpened && tickCount >= ticksWhileJustOpened)
        justOpened = false;
}

juce::String AssistantComponent::statusLine (const juce::String& status) const
{
    const auto& engine = processor.assistant;
    // The audio thread sets the signal flag before the assistant's timer updates its text, so the
    // new step is shown without waiting for that timer.
    if (engine.measuring && engine.audioDetected && ! engine.analysisDone)
        return AssistantOstrel::settingInputLevelText + dots;
    return engine.busy ? status + dots : status;
}

// The text alone isn't enough: the flags tie it to a finished run, and resetForReopen clears them.
// The constant itself must be lower case to match.
bool AssistantComponent::runHasSucceeded (const juce::String& status) const
{
    const auto& engine = processor.assistant;
    return status.trim().toLowerCase() == AssistantOstrel::validText && engine.measuring && engine.audioDetected
           && engine.analysisDone;
}
