// The output format settings page: what a conversion reads from it, the MP3
// bitrate lists that follow the sample rate, the WMA bitrates the encoder
// offers, "Reset all", the Ogg quality shown in three places, and even
// loudness.
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "app/widgets/combo_box.h"
#include "app/widgets/link_label.h"
#include "convert/job/output_format.h"
#include "app/widgets/thin_track_bar.h"
#include "app/text/whole_number.h"
#include "engine/audio_engine.h"
#include "tests/app/main_window_fixture.h"

namespace {

// The MP3 bitrates ComboBox6 lists while a rate of the high family is chosen, and the fixed items
// of ComboBox8, highest first. Index 4 is "128 Kbps", which is why ComboBox8 is expected at index
// 4 when nothing has been picked.
const QStringList kMp3HighRateBitrates = {"320 Kbps", "256 Kbps", "192 Kbps", "160 Kbps", "128 Kbps", "112 Kbps",
                                          "96 Kbps",  "80 Kbps",  "64 Kbps",  "48 Kbps",  "32 Kbps"};
// The list for the low family and the fixed items of ComboBox9; here "128 Kbps" sits at index 1,
// the index ComboBox9 is expected to keep when nothing has been picked.
const QStringList kMp3LowRateBitrates = {"160 Kbps", "128 Kbps", "112 Kbps", "96 Kbps", "80 Kbps", "64 Kbps",
                                         "48 Kbps",  "32 Kbps",  "24 Kbps",  "16 Kbps", "8 Kbps"};

// What a format without a bitrate of its own reads: the default.
const int32_t kDefaultBitrate = OutputFormat{}.bitrate;

// Copies every item text in order, so that a whole list can be compared in one expectation; an
// empty list gives an empty QStringList.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

// What the WMA encoder offers, written the way the bitrate list shows it.
QStringList WmaOffer(uint32_t rate, uint32_t channels) {
    // Asks the encoder directly, so the expected list never depends on what the page itself filled
    // in.
    QStringList items;
    const uint32_t* rates = BASS_WMA_EncodeGetRates(rate, channels, 0);
    // The loop stops at a zero entry and takes a null result as no offer, which yields an empty
    // list; bits per second are divided down, so 128000 is written "128 Kbps".
    for (; rates && *rates; ++rates) items << QStringLiteral("%1 Kbps").arg(*rates / 1000);
    return items;
}

// Each test gets a newly created main window and reaches the format page's controls through it.
class FormatSettings : public apptest::MainWindowFixture {
protected:
    void SetUp() override { CreateForm(); }

    // As the user picks an item: the list shows it, then reports the pick.
    static void Pick(TComboBox* list, const char* text) {
        // findText needs an exact match; on a miss the assertion ends only this helper, so callers
        // that go on afterwards must check for fatal failures themselves.
        const int index = list->findText(QString::fromLatin1(text));
        ASSERT_GE(index, 0) << list->objectName().toStdString() << " has no " << text;
        // Selecting from code alone does not emit activated in Qt, which is why the signal is
        // emitted by hand below: only then do the page's pick handlers run.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // As the user opens a list and closes it again without picking anything.
    static void OpenAndClose(TComboBox* list) {
        // The index never changes here, so whatever the page does afterwards comes from the close
        // itself: the WMA rate list refills its bitrates, the MP3 rate list keeps its choice.
        list->showPopup();
        list->hidePopup();
    }

    OutputFormat Read(const char* format) const {
        // value() throws on a name FormatFromName rejects, so a misspelled format in a case fails
        // the test instead of reading some other format.
        return form->formatPage->ReadFormatSettings(FormatFromName(QString::fromLatin1(format)).value());
    }
};

// --- What a conversion reads ------------------------------------------------

struct ReadCase {
    const char* format;
    bool stereo;  // this format's choice; every other format has the opposite
    // The rate this format alone is set to in the test, chosen different from the other formats'
    // rates.
    int32_t rate;
    int32_t bitrate;  // kDefaultBitrate: the format has none
};

// Lets gtest name each parameter in its output, for example "Mp3 mono".
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.format << (c.stereo ? " stereo" : " mono"); }

class FormatSettingsRead : public FormatSettings, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FormatSettingsRead, TakesTheRateBitrateAndChannelsOfItsOwnFormatOnly) {
    const ReadCase& c = GetParam();
    struct {
        const char* format;
        QRadioButton* stereo;
        QRadioButton* mono;
    } const pairs[] = {{"Wav", form->RadioButton9, form->RadioButton10},
                       {"Mp3", form->RadioButton3, form->RadioButton4},
                       {"Wma", form->RadioButton5, form->RadioButton6},
                       {"Ogg", form->RadioButton11, form->RadioButton12},
                       {"Flac", form->RadioButton13, form->RadioButton14},
                       {"Opus", form->RadioButton15, form->RadioButton16}};
    for (const auto& pair : pairs) {
        // Compares two booleans: for the case's own format the result equals c.stereo, for every
        // other format it is the opposite. With {"Mp3", false}, Mp3 gives (true == false), mono,
        // and Wav gives (false == false), stereo, so reading another format's buttons gives the
        // wrong channel count.
        const bool stereo = (qstrcmp(pair.format, c.format) == 0) == c.stereo;
        (stereo ? pair.stereo : pair.mono)->setChecked(true);
    }
    // A different rate in every format, and bitrates the other lists lack.
    form->ComboBox2->setCurrentIndex(form->ComboBox2->findText("48000 Hz"));
    // A user pick, so the MP3 bitrate list is rebuilt for 32000 Hz, a rate of the high family,
    // whose list holds the 96 Kbps set below.
    Pick(form->ComboBox5, "32000 Hz");
    // From code, so that the stored list (ComboBox8) still says 128 Kbps.
    form->ComboBox6->setCurrentIndex(form->ComboBox6->findText("96 Kbps"));
    // A user pick, so the WMA bitrate list is refilled for 22050 Hz and for the channels just
    // chosen, before 40 Kbps is looked up in it.
    Pick(form->ComboBox7, "22050 Hz");
    form->ComboBox3->setCurrentIndex(form->ComboBox3->findText("40 Kbps"));
    form->ComboBox10->setCurrentIndex(form->ComboBox10->findText("16000 Hz"));
    form->ComboBox11->setCurrentIndex(form->ComboBox11->findText("32000 Hz"));
    form->ComboBox12->setCurrentIndex(form->ComboBox12->findText("192 Kbps"));
    // One quality for all formats, so every case expects 7 whatever format it reads.
    form->ThinTrackBar3->setValue(7);
    // findText returns -1 when an item is missing, and index -1 clears the list; this guard stops
    // the test before a cleared list is blamed on the read.
    ASSERT_EQ(form->ComboBox3->currentText(), QStringLiteral("40 Kbps"));

    const OutputFormat read = Read(c.format);

    EXPECT_EQ(FormatName(read.kind), QString::fromLatin1(c.format));
    EXPECT_EQ(read.sampleRate, c.rate);
    EXPECT_EQ(read.bitrate, c.bitrate);
    EXPECT_EQ(read.channels, c.stereo ? 2 : 1);
    EXPECT_EQ(read.oggQuality, 7);
}

// Six formats, each in both channel choices. The expected rates follow the selections above: Wav
// 48000 from ComboBox2, Mp3 32000, Wma 22050, Ogg 16000 from ComboBox10 and Flac 32000 from
// ComboBox11; only Mp3, Wma and Opus expect a bitrate of their own.
INSTANTIATE_TEST_SUITE_P(FormatSettings, FormatSettingsRead,
                         ::testing::Values(ReadCase{"Wav", true, 48000, kDefaultBitrate},
                                           ReadCase{"Wav", false, 48000, kDefaultBitrate},
                                           ReadCase{"Mp3", true, 32000, 96000}, ReadCase{"Mp3", false, 32000, 96000},
                                           ReadCase{"Wma", true, 22050, 40000}, ReadCase{"Wma", false, 22050, 40000},
                                           ReadCase{"Ogg", true, 16000, kDefaultBitrate},
                                           ReadCase{"Ogg", false, 16000, kDefaultBitrate},
                                           ReadCase{"Flac", true, 32000, kDefaultBitrate},
                                           ReadCase{"Flac", false, 32000, kDefaultBitrate},
                                           ReadCase{"Opus", true, 48000, 192000}, ReadCase{"Opus", false, 48000, 192000}));

// Matching is exact in case and in blanks: "wav", "Ogg " and " Mp3" are rejected, as are the empty
// name and unknown formats. Every accepted name turns back into the same text through FormatName.
TEST_F(FormatSettings, OnlyTheSixNamesSpelledExactlyAreFormats) {
    for (const char* name : {"", "wav", "WAV", "mp3", "MP3", "wma", "ogg", "Ogg ", " Mp3", "flac", "FLAC", "opus",
                             "Wave", "Aiff"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FormatFromName(QString::fromLatin1(name)));
    }
    for (const char* name : {"Wav", "Mp3", "Wma", "Ogg", "Flac", "Opus"}) {
        SCOPED_TRACE(name);
        const auto format = FormatFromName(QString::fromLatin1(name));
        ASSERT_TRUE(format);
        EXPECT_EQ(FormatName(*format), QString::fromLatin1(name));
    }
}

// With all three bitrate lists cleared, a read that parsed them would throw, as the next test
// shows; these formats still read the default bitrate, their own rate and stereo, the channels a
// new form starts with.
TEST_F(FormatSettings, AFormatWithoutBitrateNeverReadsTheBitrateLists) {
    form->ComboBox6->setCurrentIndex(-1);
    form->ComboBox3->setCurrentIndex(-1);
    form->ComboBox12->setCurrentIndex(-1);
    form->ComboBox2->setCurrentIndex(form->ComboBox2->findText("8000 Hz"));
    form->ComboBox10->setCurrentIndex(form->ComboBox10->findText("11025 Hz"));
    form->ComboBox11->setCurrentIndex(form->ComboBox11->findText("48000 Hz"));
    struct {
        const char* format;
        int32_t rate;
    } const cases[] = {{"Wav", 8000}, {"Ogg", 11025}, {"Flac", 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        OutputFormat read;
        ASSERT_NO_THROW(read = Read(c.format));
        EXPECT_EQ(read.bitrate, kDefaultBitrate);
        EXPECT_EQ(read.sampleRate, c.rate);
        EXPECT_EQ(read.channels, 2);
    }
}

TEST_F(FormatSettings, ABitrateListWithoutSelectionThrows) {
    // The rate picks come first, so the cleared index below is the last change each bitrate list
    // sees before the read.
    Pick(form->ComboBox5, "22050 Hz");
    Pick(form->ComboBox7, "32000 Hz");
    struct {
        const char* format;
        QComboBox* bitrates;
    } const cases[] = {{"Mp3", form->ComboBox6}, {"Wma", form->ComboBox3}, {"Opus", form->ComboBox12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        c.bitrates->setCurrentIndex(-1);
        // A list without a selection has empty current text, which fails to parse as a number.
        EXPECT_THROW(Read(c.format), NotANumberError);
    }
}

// --- Even loudness -----------------------------------------------------------

TEST_F(FormatSettings, EvenLoudnessIsOffByDefaultAndAsksForMinus16LufsWhenChecked) {
    EXPECT_FALSE(form->CheckBox5->isChecked());
    // LoudnessTarget is an empty optional while the box is unchecked.
    EXPECT_FALSE(form->formatPage->LoudnessTarget()) << "off: the audio as rendered";
    form->CheckBox5->setChecked(true);
    ASSERT_TRUE(form->formatPage->LoudnessTarget());
    // Compared exactly: the target is set to -16.0, not computed.
    EXPECT_EQ(*form->formatPage->LoudnessTarget(), -16.0);
}

// --- MP3: one remembered bitrate per family of sample rates ----------------

enum class Mp3Action { PickRate, PickBitrate, OpenAndCloseRates, OpenAndCloseBitrates };

struct Mp3Step {
    Mp3Action action;
    const char* item;  // the item picked, if any
    bool highRates;    // the list shown is ComboBox8's, not ComboBox9's
    // The text expected in ComboBox6 and in the memory list of the family shown.
    const char* shown;
};

// Each family remembers its own pick: 192 Kbps picked at 44100 Hz is shown again on every later
// high rate, and 64 Kbps picked at 22050 Hz on every later low rate, until a new pick of that
// family replaces it. Opening and closing either list leaves both alone.
TEST_F(FormatSettings, Mp3BitrateListFollowsTheRateAndRemembersAChoicePerFamily) {
    using enum Mp3Action;
    const Mp3Step steps[] = {
        {PickRate, "44100 Hz", true, "128 Kbps"},
        {PickBitrate, "192 Kbps", true, "192 Kbps"},
        {PickRate, "22050 Hz", false, "128 Kbps"},
        {PickBitrate, "64 Kbps", false, "64 Kbps"},
        {PickRate, "44100 Hz", true, "192 Kbps"},
        {PickRate, "22050 Hz", false, "64 Kbps"},
        {PickRate, "32000 Hz", true, "192 Kbps"},  // 32000 Hz already counts as high
        {PickRate, "16000 Hz", false, "64 Kbps"},
        {OpenAndCloseRates, nullptr, false, "64 Kbps"},
        {PickBitrate, "8 Kbps", false, "8 Kbps"},
        {OpenAndCloseBitrates, nullptr, false, "8 Kbps"},
        {PickRate, "8000 Hz", false, "8 Kbps"},
        {PickRate, "48000 Hz", true, "192 Kbps"},
        {PickBitrate, "320 Kbps", true, "320 Kbps"},
        {PickRate, "11025 Hz", false, "8 Kbps"},
        {PickRate, "44100 Hz", true, "320 Kbps"},
    };
    int number = 0;
    for (const Mp3Step& step : steps) {
        // Steps repeat the same rates, so the step number tells which one failed.
        SCOPED_TRACE(testing::Message() << "step " << ++number);
        switch (step.action) {
            case PickRate: Pick(form->ComboBox5, step.item); break;
            case PickBitrate: Pick(form->ComboBox6, step.item); break;
            case OpenAndCloseRates: OpenAndClose(form->ComboBox5); break;
            case OpenAndCloseBitrates: OpenAndClose(form->ComboBox6); break;
        }
        // Checks both the items shown and, below, that the family's memory list holds the same
        // selection as the visible one.
        EXPECT_EQ(Items(form->ComboBox6), step.highRates ? kMp3HighRateBitrates : kMp3LowRateBitrates);
        EXPECT_EQ(form->ComboBox6->currentText(), QString::fromLatin1(step.shown));
        const QComboBox* memory = step.highRates ? form->ComboBox8 : form->ComboBox9;
        EXPECT_EQ(memory->currentText(), QString::fromLatin1(step.shown));
    }
    // The stored lists themselves never change.
    EXPECT_EQ(Items(form->ComboBox8), kMp3HighRateBitrates);
    EXPECT_EQ(Items(form->ComboBox9), kMp3LowRateBitrates);
}

TEST_F(FormatSettings, ListsSelectedFromCodeRunNoHandler) {
    // The settings file and "Reset all" select items from code; only the
    // user's picks may rebuild the lists that depend on them.
    form->ComboBox5->setCurrentIndex(form->ComboBox5->findText("22050 Hz"));
    // The rate changed from code, so the list stays the high family's, the one a new form shows.
    EXPECT_EQ(Items(form->ComboBox6), kMp3HighRateBitrates);
    form->ComboBox6->setCurrentIndex(0);
    // ComboBox6 moved to "320 Kbps" from code, yet both memories keep "128 Kbps", ComboBox8 at
    // index 4 and ComboBox9 at index 1.
    EXPECT_EQ(form->ComboBox8->currentIndex(), 4);
    EXPECT_EQ(form->ComboBox9->currentIndex(), 1);
    form->ComboBox7->setCurrentIndex(form->ComboBox7->findText("11025 Hz"));
    // Chosen from code, 11025 Hz leaves Stereo enabled and checked, and the WMA list keeps the
    // 44100 Hz stereo offer, where a user pick would force mono.
    EXPECT_TRUE(form->RadioButton5->isEnabled());
    EXPECT_TRUE(form->RadioButton5->isChecked());
    EXPECT_EQ(Items(form->ComboBox3), WmaOffer(44100, 2));
}

// --- WMA: the bitrates the encoder offers ----------------------------------

struct WmaOfferCase {
    const char* rate;
    bool mono;
    // The rate given to the encoder query; it must equal the number in the item text.
    uint32_t rateNumber;
    bool offered = true;  // the encoder has bitrates for it
};

// Names each parameter in gtest's output, for example "8000 Hz mono".
void PrintTo(const WmaOfferCase& c, std::ostream* os) { *os << c.rate << (c.mono ? " mono" : " stereo"); }

class FormatSettingsWmaOffer : public FormatSettings, public ::testing::WithParamInterface<WmaOfferCase> {};

TEST_P(FormatSettingsWmaOffer, FillsTheBitrateListForTheRateAndChannelsShownAndSelectsTheFirst) {
    const WmaOfferCase& c = GetParam();
    (c.mono ? form->RadioButton6 : form->RadioButton5)->setChecked(true);
    form->ComboBox7->setCurrentIndex(form->ComboBox7->findText(QString::fromLatin1(c.rate)));
    form->ComboBox3->addItem(QStringLiteral("999 Kbps"));  // left over, must go
    // The leftover item is selected, so the check below proves it is removed and the selection
    // moves off it.
    form->ComboBox3->setCurrentIndex(form->ComboBox3->count() - 1);

    form->formatPage->FillWmaBitrates();

    const QStringList offer = WmaOffer(c.rateNumber, c.mono ? 1 : 2);
    EXPECT_EQ(Items(form->ComboBox3), offer);
    // An empty offer leaves no selection; otherwise the first, highest bitrate is chosen.
    EXPECT_EQ(form->ComboBox3->currentIndex(), offer.isEmpty() ? -1 : 0);
    // Ties the expected offer to the case, so a change in what the encoder offers fails here.
    EXPECT_EQ(!offer.isEmpty(), c.offered);
}

// Seven rates, each in stereo and mono; only 48000 Hz mono and 11025 Hz stereo have no offer, the
// same two combinations whose buttons are disabled in the step test below.
const WmaOfferCase kWmaOfferCases[] = {
    {"48000 Hz", false, 48000}, {"48000 Hz", true, 48000, false}, {"44100 Hz", false, 44100},
    {"44100 Hz", true, 44100},  {"32000 Hz", false, 32000},       {"32000 Hz", true, 32000},
    {"22050 Hz", false, 22050}, {"22050 Hz", true, 22050},        {"16000 Hz", false, 16000},
    {"16000 Hz", true, 16000},  {"11025 Hz", false, 11025, false}, {"11025 Hz", true, 11025},
    {"8000 Hz", false, 8000},   {"8000 Hz", true, 8000},
};

INSTANTIATE_TEST_SUITE_P(FormatSettings, FormatSettingsWmaOffer, ::testing::ValuesIn(kWmaOfferCases));

// On the round mark at the left, where a click always hits the button.
void ClickIndicator(QRadioButton* button) {
    // x is fixed and y is half the height, so the point lands on the mark's row whatever height
    // the style gives the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

enum class WmaAction { PickRate, ClickStereo, ClickMono };

struct WmaStep {
    WmaAction action;
    const char* rate;  // picked, and the rate the list is filled for
    // The expected enabled state of both buttons after the step, and whether Mono is the one
    // checked.
    bool stereoEnabled, monoEnabled, mono;
};

// At 11025 Hz Stereo is disabled and Mono forced; at 48000 Hz Mono is disabled and Stereo forced.
// Other rates enable both and keep the current choice, and every step refills the bitrate list for
// the rate and channels now shown.
TEST_F(FormatSettings, WmaRateAndChannelsDecideTheOfferedBitrates) {
    using enum WmaAction;
    const WmaStep steps[] = {
        {PickRate, "11025 Hz", false, true, true},  // no stereo at 11025 Hz
        {PickRate, "22050 Hz", true, true, true},   // mono stays chosen
        {PickRate, "48000 Hz", true, false, false},  // no mono at 48000 Hz
        {PickRate, "44100 Hz", true, true, false},
        {ClickMono, "44100 Hz", true, true, true},
        {PickRate, "32000 Hz", true, true, true},
        {ClickStereo, "32000 Hz", true, true, false},
        {PickRate, "8000 Hz", true, true, false},
        {ClickMono, "8000 Hz", true, true, true},
    };
    form->show();  // the buttons are clicked on their page
    // The WMA controls are on this page; the clicks below need them visible.
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    int number = 0;
    for (const WmaStep& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++number << " " << step.rate);
        switch (step.action) {
            case PickRate: Pick(form->ComboBox7, step.rate); break;
            case ClickStereo: ClickIndicator(form->RadioButton5); break;
            case ClickMono: ClickIndicator(form->RadioButton6); break;
        }
        EXPECT_EQ(form->RadioButton5->isEnabled(), step.stereoEnabled);
        EXPECT_EQ(form->RadioButton6->isEnabled(), step.monoEnabled);
        EXPECT_EQ(form->RadioButton6->isChecked(), step.mono);
        EXPECT_EQ(form->RadioButton5->isChecked(), !step.mono);
        // Takes the text before the first blank, so "44100 Hz" becomes 44100.
        const QStringList offer = WmaOffer(WholeNumber(QString::fromLatin1(step.rate).section(' ', 0, 0)),
                                           step.mono ? 1 : 2);
        // Both lists empty would also compare equal, so each step must have an offer for the check
        // below to mean anything.
        EXPECT_FALSE(offer.isEmpty());
        EXPECT_EQ(Items(form->ComboBox3), offer);
        // Every refill selects the first entry, after a click as well as after a rate pick.
        EXPECT_EQ(form->ComboBox3->currentIndex(), 0);
    }
}

TEST_F(FormatSettings, WmaAt11025HzOffersTheMonoBitratesFrom160Down) {
    // Stereo has no offer at this rate, so the page forces mono and lists the mono offer,
    // selecting its highest entry.
    Pick(form->ComboBox7, "11025 Hz");
    EXPECT_EQ(Items(form->ComboBox3), QStringList({"160 Kbps", "128 Kbps", "96 Kbps", "80 Kbps", "64 Kbps", "48 Kbps",
                                                   "40 Kbps", "32 Kbps", "24 Kbps"}));
    EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("160 Kbps"));
}

TEST_F(FormatSettings, ClosingTheWmaRateListUnchangedRefillsTheBitratesAndLosesTheChoice) {
    Pick(form->ComboBox7, "32000 Hz");
    // Set from code, so no handler runs before the close; the assertion makes sure 64 Kbps exists
    // at this rate.
    form->ComboBox3->setCurrentIndex(form->ComboBox3->findText("64 Kbps"));
    ASSERT_EQ(form->ComboBox3->currentText(), QStringLiteral("64 Kbps"));
    OpenAndClose(form->ComboBox7);
    EXPECT_EQ(form->ComboBox7->currentText(), QStringLiteral("32000 Hz"));
    // The rate text is unchanged, yet the list is refilled for 32000 Hz stereo and the selection
    // falls back to the first entry.
    EXPECT_EQ(Items(form->ComboBox3), WmaOffer(32000, 2));
    EXPECT_EQ(form->ComboBox3->currentIndex(), 0);
}

// A batch disables the main window while it converts; Qt closes the
// drop-downs of disabled lists, which must not count as a close-up.
TEST_F(FormatSettings, DisablingTheWindowForABatchKeepsEveryChoice) {
    Pick(form->ComboBox7, "22050 Hz");
    form->ComboBox3->setCurrentIndex(form->ComboBox3->findText("40 Kbps"));
    Pick(form->ComboBox5, "22050 Hz");
    Pick(form->ComboBox6, "48 Kbps");
    ASSERT_EQ(form->ComboBox3->currentText(), QStringLiteral("40 Kbps"));

    form->setEnabled(false);
    form->setEnabled(true);

    EXPECT_EQ(form->ComboBox3->currentText(), QStringLiteral("40 Kbps"));
    EXPECT_EQ(form->ComboBox6->currentText(), QStringLiteral("48 Kbps"));
    // 22050 Hz is a low rate, so the low family's memory must keep the pick too.
    EXPECT_EQ(form->ComboBox9->currentText(), QStringLiteral("48 Kbps"));
}

// --- Reset all ---------------------------------------------------------------

struct ResetCase {
    const char* name;
    // Puts the WMA controls in the state the case starts Reset all from.
    std::function<void(TForm1&)> arrangeWma;
    // What the WMA bitrate list holds afterwards.
    uint32_t listRate;
    uint32_t listChannels;
    // The bitrate index expected afterwards; -1 would mean none.
    int bitrateIndex;
    // Whether Mono is expected to be enabled after the reset.
    bool monoEnabled;
};

// Prints the case name in gtest's output.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class FormatSettingsReset : public FormatSettings, public ::testing::WithParamInterface<ResetCase> {
protected:
    // Every control of the page away from its reset state.
    void MoveEverythingElse() {
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText("8000 Hz"));
        form->RadioButton10->setChecked(true);
        // Picked while the high list shows, so ComboBox8 remembers 192 Kbps; the low rate and 64
        // Kbps that follow set ComboBox9, and both memories are asserted below.
        Pick(form->ComboBox6, "192 Kbps");
        Pick(form->ComboBox5, "22050 Hz");
        Pick(form->ComboBox6, "64 Kbps");
        form->RadioButton4->setChecked(true);
        form->ComboBox10->setCurrentIndex(form->ComboBox10->findText("16000 Hz"));
        form->RadioButton12->setChecked(true);
        form->ThinTrackBar3->setValue(8);
        Pick(form->ComboBox11, "22050 Hz");
        form->RadioButton14->setChecked(true);
        Pick(form->ComboBox12, "64 Kbps");
        form->RadioButton16->setChecked(true);
        form->CheckBox5->setChecked(true);
        ASSERT_EQ(form->ComboBox8->currentText(), QStringLiteral("192 Kbps"));
        ASSERT_EQ(form->ComboBox9->currentText(), QStringLiteral("64 Kbps"));
        // Edit4 mirrors the slider, so the quality of 8 shows here as text.
        ASSERT_EQ(form->Edit4->text(), QStringLiteral("8"));
    }
};

TEST_P(FormatSettingsReset, PutsTheWavMp3WmaAndQualityControlsBack) {
    const ResetCase& c = GetParam();
    // Assertions in the helper end only the helper; this stops the test as well.
    ASSERT_NO_FATAL_FAILURE(MoveEverythingElse());
    // The WMA state comes last, so its selection is the final change before the reset.
    c.arrangeWma(*form);

    // Clicking Label19 runs Reset all.
    QTest::mouseClick(form->Label19, Qt::LeftButton);

    // The rate lists of Wav, MP3 and WMA all return to 44100 Hz.
    for (QComboBox* rates : {form->ComboBox2, form->ComboBox5, form->ComboBox7}) {
        SCOPED_TRACE(rates->objectName().toStdString());
        EXPECT_EQ(rates->currentText(), QStringLiteral("44100 Hz"));
    }
    // Both family memories return to 128 Kbps, and the visible list is the high family's for 44100
    // Hz.
    EXPECT_EQ(form->ComboBox8->currentText(), QStringLiteral("128 Kbps"));
    EXPECT_EQ(form->ComboBox9->currentText(), QStringLiteral("128 Kbps"));
    EXPECT_EQ(Items(form->ComboBox6), kMp3HighRateBitrates);
    EXPECT_EQ(form->ComboBox6->currentText(), QStringLiteral("128 Kbps"));
    EXPECT_TRUE(form->RadioButton9->isChecked());
    EXPECT_TRUE(form->RadioButton3->isChecked());
    EXPECT_TRUE(form->RadioButton5->isChecked());
    EXPECT_TRUE(form->RadioButton5->isEnabled());
    // Which channels are enabled, and what the WMA list holds, depend on the case; see the cases
    // below.
    EXPECT_EQ(form->RadioButton6->isEnabled(), c.monoEnabled);
    EXPECT_EQ(Items(form->ComboBox3), WmaOffer(c.listRate, c.listChannels));
    EXPECT_EQ(form->ComboBox3->currentIndex(), c.bitrateIndex);
    // Quality 3 appears in all three places: slider, label and developer-page text.
    EXPECT_EQ(form->ThinTrackBar3->value(), 3);
    EXPECT_EQ(form->Label23->text(), QStringLiteral("3"));
    EXPECT_EQ(form->Edit4->text(), QStringLiteral("3"));
    EXPECT_EQ(form->ComboBox11->currentText(), QStringLiteral("44100 Hz"));
    EXPECT_TRUE(form->RadioButton13->isChecked());
    EXPECT_EQ(form->ComboBox12->currentText(), QStringLiteral("128 Kbps"));
    EXPECT_TRUE(form->RadioButton15->isChecked());
    EXPECT_FALSE(form->CheckBox5->isChecked());
    // The Ogg rate and channels are not part of it.
    EXPECT_EQ(form->ComboBox10->currentText(), QStringLiteral("16000 Hz"));
    EXPECT_TRUE(form->RadioButton12->isChecked());

    // The MP3 memory reset too: the low-rate family comes back at 128 Kbps.
    Pick(form->ComboBox5, "22050 Hz");
    EXPECT_EQ(form->ComboBox6->currentText(), QStringLiteral("128 Kbps"));
}

// The last argument names each test after its case, so the names must stay valid identifiers and
// unique.
INSTANTIATE_TEST_SUITE_P(
    FormatSettings, FormatSettingsReset,
    ::testing::Values(
        // Turning Stereo on refills the list for 44100 Hz stereo, first entry selected.
        ResetCase{"MonoChosen",
                  [](TForm1& f) {
                      // Mono checked from code, with an index the reset must not keep: turning
                      // Stereo on refills the list for 44100 Hz stereo.
                      f.RadioButton6->setChecked(true);
                      f.ComboBox3->setCurrentIndex(5);
                  },
                  44100, 2, 0, true},
        ResetCase{"MonoForcedAt11025Hz",
                  [](TForm1& f) {
                      f.ComboBox7->setCurrentIndex(f.ComboBox7->findText("11025 Hz"));
                      // Calls the handler a user pick would run, so Stereo is disabled and mono
                      // forced at 11025 Hz before the reset.
                      f.formatPage->wmaRateChosen();
                      f.ComboBox3->setCurrentIndex(3);
                  },
                  44100, 2, 0, true},
        // Stereo already on: the list keeps the content of the other rate.
        ResetCase{"StereoListOf22050Hz",
                  [](TForm1& f) {
                      f.ComboBox7->setCurrentIndex(f.ComboBox7->findText("22050 Hz"));
                      // The handler fills the 22050 Hz stereo offer; Stereo stays on, so Reset all
                      // keeps this content and selects its fifth entry, index 4.
                      f.formatPage->wmaRateChosen();
                      f.ComboBox3->setCurrentIndex(9);
                  },
                  22050, 2, 4, true},
        // Mono stays disabled: the rate list's own handler does not run.
        ResetCase{"StereoForcedAt48000Hz",
                  [](TForm1& f) {
                      f.ComboBox7->setCurrentIndex(f.ComboBox7->findText("48000 Hz"));
                      // The handler disables Mono at 48000 Hz; Reset all leaves it disabled and
                      // the list at the 48000 Hz stereo content, again at index 4.
                      f.formatPage->wmaRateChosen();
                  },
                  48000, 2, 4, false}),
    [](const ::testing::TestParamInfo<ResetCase>& info) { return std::string(info.param.name); });

// With four items, one fewer than the index 4 Reset all selects, the list keeps its items and ends
// with no selection.
TEST_F(FormatSettings, ResetAllSelectsNoWmaBitrateWhenTheListHasFewerThanFive) {
    form->ComboBox3->clear();
    form->ComboBox3->addItems({"96 Kbps", "80 Kbps", "64 Kbps", "48 Kbps"});
    form->ComboBox3->setCurrentIndex(3);
    // Emits the click signal directly, so the window need not be shown.
    emit form->Label19->Click();
    EXPECT_EQ(form->ComboBox3->count(), 4);
    EXPECT_EQ(form->ComboBox3->currentIndex(), -1);
}

// --- Ogg quality: slider, label and developer-page text -----------------------

TEST_F(FormatSettings, OggQualitySliderShowsItsPositionInTheLabelAndTheText) {
    struct {
        int set;
        const char* shown;
    } const cases[] = {{-1, "-1"}, {10, "10"}, {0, "0"}, {3, "3"}, {12, "10"}, {-4, "-1"}, {7, "7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        form->ThinTrackBar3->setValue(c.set);
        EXPECT_EQ(form->Label23->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->Edit4->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(FormatSettings, OggQualitySliderMovedToItsEndsByTheUser) {
    form->show();
    // Shows the page, so the keys below reach the slider.
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    struct {
        Qt::Key key;
        int position;
        const char* shown;
    } const cases[] = {{Qt::Key_Home, -1, "-1"}, {Qt::Key_End, 10, "10"}, {Qt::Key_Left, 9, "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QTest::keyClick(form->ThinTrackBar3, c.key);
        EXPECT_EQ(form->ThinTrackBar3->value(), c.position);
        EXPECT_EQ(form->Label23->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->Edit4->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(FormatSettings, OggQualityTextMovesTheSliderWithinItsRange) {
    struct {
        const char* typed;
        int position;
        const char* shown;  // the text after the slider wrote its position back
    } const cases[] = {{"15", 10, "10"}, {"-1", -1, "-1"}, {"-7", -1, "-1"}, {"0", 0, "0"},
                       {"+4", 4, "4"},   {"10", 10, "10"}, {"2147483647", 10, "10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from 5, a position none of them expects, so a missed update shows.
        form->ThinTrackBar3->setValue(5);
        form->Edit4->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(form->ThinTrackBar3->value(), c.position);
        EXPECT_EQ(form->Edit4->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(form->Label23->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(FormatSettings, OggQualityTextThatIsNoWholeNumberIsLoggedAndLeavesTheSlider) {
    // Each of these fails the whole-number parse: a sign alone, empty text, a decimal, surrounding
    // blanks, letters, hex, and a number beyond int.
    for (const char* typed : {"-", "", "3.5", " 3", "3 ", "x", "0x5", "99999999999"}) {
        SCOPED_TRACE(typed);
        form->ThinTrackBar3->setValue(5);
        ::testing::internal::CaptureStderr();
        // The handler's error ends the handler, not the code that set the text.
        EXPECT_NO_THROW(form->Edit4->setText(QString::fromLatin1(typed)));
        // The failure is written to stderr rather than thrown to the caller.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("is not a whole number"), std::string::npos);
        // Slider and label stay at 5, and the text is not rewritten, so it keeps what was typed.
        EXPECT_EQ(form->ThinTrackBar3->value(), 5);
        EXPECT_EQ(form->Label23->text(), QStringLiteral("5"));
        EXPECT_EQ(form->Edit4->text(), QString::fromLatin1(typed));
    }
}

}  // namespace
