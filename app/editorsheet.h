#pragma once
// The character sheet over the window's 74 numeric edit widgets.

#include "app/numericedit.h"
#include "sheet/numberfield.h"

#include <array>

namespace app {

class EditorSheet final : public sheet::Sheet {
public:
    using Sheet::field;
    sheet::NumberField& field(int index) override { return *edit(index); }

    NumericEdit* edit(int index) const;
    // The window puts each field in its place, in any order.
    void place(NumericEdit* edit);

private:
    std::array<NumericEdit*, sheet::kFieldCount> m_edits{};
};

} // namespace app
