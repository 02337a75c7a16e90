#pragma once
// A window's controls, defined once: name, kind, parent, place in the design and initial state.
// The window's logic makes its view model from the table and the GUI iterates the same table to
// create, place and bind one widget per control, so a name cannot exist on one side only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvan::ui {

// Horizontal alignment of a control's text.
enum class Align { Left, Right, Center };

// Colours as 0xRRGGBB.
using Rgb = std::uint32_t;
namespace colors {
inline constexpr Rgb kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kLime = 0x00FF00, kYellow = 0xFFFF00,
                     kBlue = 0x0000FF, kNavy = 0x000080, kGray = 0x808080, kSilver = 0xC0C0C0, kGreen = 0x008000,
                     kSkyBlue = 0xA6CAF0, kFuchsia = 0xFF00FF, kAqua = 0x00FFFF, kMaroon = 0x800000;
}

struct ControlState {
    std::string text;               // caption or edit text
    std::string hint;
    bool visible = true;
    bool enabled = true;
    bool checked = false;           // radio buttons, check boxes, lamps that are lit
    int index = -1;                 // selected item of a combo box or radio group
    int position = 0;               // bar gauges, progress, track bars
    int maximum = 0;                // track bars: the end of the range
    int maxLength = 0;              // edits; 0 = unlimited
    std::vector<std::string> items; // combo boxes, radio groups, menus
    std::vector<Rgb> itemColors;    // tables: the text colour of each row (rows beyond it: fontColor)
    Rgb color = colors::kWhite;     // background or lamp colour
    Rgb fontColor = colors::kBlack;
    bool front = true;              // z-order: in front of its siblings
    int fontSize = 0;               // design size in points, scaled with the window; 0: the widget's own
    Align align = Align::Left;
};

enum class Kind {
    Body,          // the window itself: caption (text) and hint; lays out its children
    Panel,         // a plain container
    Group,         // a container with a caption (text) on its frame
    Frame,         // a container drawn as a rounded frame in its colour (a station's selection)
    Label,         // a caption; labels carry their colours and alignment
    Edit,          // a one-line text the user may type into (unless read-only)
    ValueField,    // a read-only value shown in the model's colours, in a fixed-pitch font
    Button,
    RadioButton,   // one checkable choice
    RadioGroup,    // a captioned group of choices made from `items`, `index` the chosen one
    Combo,         // a drop-down list of `items`, `index` the chosen one
    Spin,          // a whole number typed or stepped (`text` holds it)
    Table,         // rows from `items`, cells separated by tabs; the first row sets the columns
    Progress,      // a progress bar at `position`
    Picture,       // the product picture
    Lamp,          // a round lamp in its colour; `text` is a caption beside it
    SquareLamp,    // a square lamp; it may hold a lamp
    Gauge,         // a bar over 0..1000 (tenths of a percent) at `position`
    FrontPanel,    // the picture of a controller front; places its parts in design units
    FrontPicture,  // one front; `index` 0 is the RX1 front, 1 the front of the other families
    Display,       // a display window on the front
    MenuBar,       // `items`: its menus and commands in order
    Menu,          // `text` its caption, `items` its entries in order ("-": a separator)
    MenuItem,      // a command of a menu; `checked` for the checkable ones
    ToolBar,       // `items`: its buttons in order ("-": a separator)
    ToolButton,    // `hint` is what it shows
    TrackBar,      // a slider over 0..`maximum` at `position`
    PaintBox,      // a surface the window draws on itself
    CheckBox,      // a captioned choice on or off (`checked`)
};

// Where a control sits on its parent's grid: column x, row y, spanning w columns and h rows. On a
// front panel the units are the front's design units instead: x, y the centre of a lamp or the
// top left of a display or picture, w and h the size of a display or picture.
struct Place {
    int x = 0;
    int y = 0;
    int w = 1;
    int h = 1;
};

struct ControlDef {
    std::string name;
    Kind kind = Kind::Label;
    std::string parent;   // the container it sits in; "" for menus and tool bars of the window
    Place place;
    ControlState initial;
    int width = 0;        // design units: the least width (a lamp's diameter); 0: its own
    int height = 0;       // design units: a fixed height; 0: its own
    bool readOnly = false;    // an edit the user cannot type into
    bool checkable = false;   // a menu item with a check mark
    bool keepsRoom = false;   // hidden, it keeps its place so that its neighbours do not move
};

using ControlTable = std::vector<ControlDef>;

// Adds a control at the end of the table and returns it, to be completed before the next one is
// added (the table may move as it grows).
inline ControlDef& Add(ControlTable& table, std::string name, Kind kind, std::string parent, Place place = {},
                       std::string text = {}) {
    ControlDef def;
    def.name = std::move(name);
    def.kind = kind;
    def.parent = std::move(parent);
    def.place = place;
    def.initial.text = std::move(text);
    table.push_back(std::move(def));
    return table.back();
}

// Adds `more` at the end of `table`.
inline void Append(ControlTable& table, const ControlTable& more) { table.insert(table.end(), more.begin(), more.end()); }

}  // namespace korvan::ui
