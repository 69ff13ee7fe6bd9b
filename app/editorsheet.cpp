#include "app/editorsheet.h"

#include "base/checked.h"

#include <algorithm>

namespace app {

NumericEdit* EditorSheet::edit(int index) const
{
    NumericEdit* e = m_edits[base::checkedIndex(index, m_edits.size())];
    if (e == nullptr)
        throw base::RangeError();
    return e;
}

void EditorSheet::place(NumericEdit* edit)
{
    const auto index = sheet::fieldIndex(edit->def().name);
    m_edits[base::checkedIndex(index.value_or(-1), m_edits.size())] = edit;
}

bool EditorSheet::complete() const
{
    return std::none_of(m_edits.begin(), m_edits.end(), [](const NumericEdit* e) { return e == nullptr; });
}

} // namespace app
