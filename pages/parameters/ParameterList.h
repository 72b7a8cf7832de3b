// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/AppContext.h"
#include "app/LostPortText.h"
#include "app/Rgb.h"
#include "link/Tql.h"
#include "pages/parameters/ParameterCatalogue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servotrim {

// The check boxes a parameter's value gets: none, K53's three digit
// switches, K43's six, or K66's bits.
enum class FlagEditor { None, ThreeDigits, SixDigits, Bits };

// The full parameter list of the "  Parameter " tab: a tree of the parameters
// the connected motor type has, the help of the highlighted one, its value
// read from the motor, and "Apply" (write, save, read back, restart when the
// read-back matches) and "Cancel". K53, K43 and K66 get check boxes that
// compose their flag values. Everything runs from tick() every 25 ms and from
// the operator's events.
class ParameterList {
public:
    static constexpr Tab kPage = Tab::Parameter;
    static constexpr int kDocumentLoadTicks = 40;
    static constexpr int kFlagBoxCount = 6;

    static constexpr std::string_view kRootText = "Parameter List";
    static constexpr std::string_view kRootDescription = "Parameter";
    static constexpr std::string_view kApplyCaption = "Apply";
    static constexpr std::string_view kCancelCaption = "Cancel";
    static constexpr std::string_view kNotUsed = "Data Error / Not Used Error";
    static constexpr std::string_view kNoChange = "Warning :: No data change!\r\n\r\n";
    static constexpr std::array<std::string_view, 2> kPortLost = kLostPortNothingSent;
    static constexpr std::array<std::string_view, 2> kPortLostNotSaved{
        "COM Port lost: the value may not be saved in the motor",
        "COM\u30dd\u30fc\u30c8\u304c\u4f7f\u3048\u307e\u305b\u3093: "
        "\u5024\u306f\u30e2\u30fc\u30bf\u30fc\u306b\u4fdd\u5b58\u3055\u308c\u3066\u3044\u306a\u3044"
        "\u53ef\u80fd\u6027\u304c\u3042\u308a\u307e\u3059"};
    // A read-back is settled within this many ticks (1 s) or ends unconfirmed.
    static constexpr int kReadBackTicks = 40;
    // After kNoChange and "K<n>: ", by language (0 English, else Japanese).
    static constexpr std::array<std::string_view, 2> kNoReadBack{
        "the motor did not answer the read-back.\r\nIt was not restarted; read the value again to check it.\r\n",
        "\u30e2\u30fc\u30bf\u30fc\u304b\u3089\u8aad\u307f\u8fd4\u3057\u306e\u5fdc\u7b54\u304c\u3042\u308a\u307e"
        "\u305b\u3093\u3002\r\n\u30e2\u30fc\u30bf\u30fc\u306f\u518d\u8d77\u52d5\u3057\u3066\u3044\u307e\u305b"
        "\u3093\u3002\u5024\u3092\u8aad\u307f\u76f4\u3057\u3066\u78ba\u8a8d\u3057\u3066\u304f\u3060\u3055\u3044"
        "\u3002\r\n"};

    static constexpr Rgb kTreeText = kBlue;
    static constexpr Rgb kTreeBackground{255, 251, 255};
    static constexpr Rgb kTitleColour = kBlue;
    static constexpr Rgb kNoteColour = kBlue;
    static constexpr Rgb kIndicatorColour = kBlue;
    static constexpr Rgb kDescriptionColour{30, 0, 0};

    enum class ItemKind { Root, Group, Parameter };
    struct TreeItem {
        ItemKind kind = ItemKind::Root;
        int parent = -1;   // index of the parent item, -1 for the root
        int group = -1;    // ParameterCatalogue::Group of a group or parameter item
        int slot = 0;      // 1.. for a parameter item
        int parameter = 0; // its number
        std::string text;
        bool expanded = false;
    };

    struct FlagBox {
        bool visible = false;
        bool checked = false;
        std::string caption;
    };

    // A revision grows whenever the page itself changed that part, so the
    // view copies only what changed. The operator's typing and ticking do not
    // count: the widget already shows them.
    struct Controls {
        std::vector<TreeItem> tree;       // in insertion order; the root first
        std::uint32_t treeRevision = 0;   // items added or removed: rebuild the widget
        std::uint32_t labelsRevision = 0; // only the texts changed
        std::string title;
        std::uint32_t titleRevision = 0;
        std::string description;
        std::uint32_t descriptionRevision = 0;
        std::string value;
        bool valueEnabled = false;
        std::uint32_t valueRevision = 0;
        std::string note;
        std::uint32_t noteRevision = 0;
        std::array<FlagBox, kFlagBoxCount> flags;
        std::uint32_t flagsRevision = 0;
        std::string indicator;
        std::uint32_t indicatorRevision = 0;
        bool shown = false;
        std::uint32_t shownRevision = 0;
    };

    explicit ParameterList(AppContext& ctx);

    void tick();
    // False while a tick would change nothing, so the heartbeat may sleep.
    bool wantsTicks() const;
    // The tree's highlighted item as an index into controls().tree, -1 for
    // none. The page reacts to it on every event while it lasts.
    void setHighlight(int item);
    void onValueEdited(std::string text);
    // box 1..6, as the operator left it.
    void onFlagToggled(int box, bool checked);
    void onApply();
    void onCancel();
    // Escape in the page: the list closes until the next entry into the tab.
    void onEscape();

    // The host's open (the tree is rebuilt) and close; the list is the
    // only writer of the coordination's parameterView.
    void show();
    void hide();
    // The gain window changed what the tree shows: it is built again at the
    // next tick the list is open.
    void requestRebuild() { rebuildPending_ = true; }
    bool rebuildPending() const { return rebuildPending_; }

    const Controls& controls() const { return controls_; }
    const ParameterCatalogue& catalogue() const { return catalogue_; }

    int currentParameter() const { return currentParameter_; }
    FlagEditor flagEditor() const { return flagEditor_; }
    bool docsLoaded() const { return docsLoaded_; }
    bool verifyPending() const { return verifyPending_; }
    int highlight() const { return highlight_; }
    // Index of a tree item, -1 when it was not created.
    int rootItem() const;
    int groupItem(int group) const;
    int parameterItem(int parameter) const;

private:
    bool rebuildPending_ = true;
    void pageTick();
    void readList();
    void watchHighlight();
    void rebuild();
    void buildTree();
    void relabel();
    std::string groupLabel(int group) const;
    std::string parameterLabel(int group, int slot) const;
    void showReply(std::string_view line);
    void settleReadBack(const tql::ParameterListReply& reply);
    void endReadBackUnconfirmed();
    void showFlags(FlagEditor editor, std::int32_t value);
    void composeFlags();
    void applyValue();
    void cancelValue();
    bool listOpen() const;

    void setTitle(std::string text);
    void setDescription(std::string text);
    void setValue(std::string text);
    void setValueEnabled(bool enabled);
    void setNote(std::string text);
    void setIndicator(std::string text);
    void setShown(bool shown);

    AppContext& ctx_;
    const LineRouter::Consumer lineConsumer_ = ctx_.lines.addConsumer();
    ParameterCatalogue catalogue_;
    Controls controls_;

    bool docsLoaded_ = false;
    int loadTicks_ = 0;
    int highlight_ = -1;
    int currentParameter_ = 0;
    FlagEditor flagEditor_ = FlagEditor::None;
    bool verifyPending_ = false;
    std::int32_t verifyValue_ = 0;
    int verifyParameter_ = 0;
    int verifyTicks_ = 0;
};

} // namespace servotrim
