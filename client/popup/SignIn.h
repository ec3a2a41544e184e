#pragma once
// The monthly sign-in popup: the month number, the days signed this month, the "VIP double"
// mark and a scroll view of one cell per day of the month's rewards, five to a row. The cell of
// the current day is highlighted and, while signing in is possible, touching it signs in
// (MSG_CS_QIANDAO); days already signed are covered and marked. The close button or a touch on
// the backdrop closes it. At most one is shown.
//
// Tags (and node names) in the popup's panel "panel": the month number 1 "month", the days
// signed 2 "signed", the scroll view 3 "days" (cells tagged with their day number, "day<d>",
// holding the goods cell 1, the cover 2 and the mark 3), the close button "close", the title
// "title" and the mark "vipDouble".

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int SIGNIN_TAG_MONTH = 1;
inline constexpr int SIGNIN_TAG_SIGNED = 2;
inline constexpr int SIGNIN_TAG_DAYS = 3;
inline constexpr int SIGNIN_CELL_GOODS = 1;
inline constexpr int SIGNIN_CELL_COVER = 2;
inline constexpr int SIGNIN_CELL_MARK = 3;

// Builds the popup when none is shown (drawn from g_signinData) and returns the one shown.
std::shared_ptr<engine::Layer> CreateSignInLayer();

// Redraws the popup shown from g_signinData; nothing without a popup or before the first
// calendar arrived.
void OnUpdateSignInData();

// Forgets the popup shown. Creates no widget.
void InitSignInUnit();
