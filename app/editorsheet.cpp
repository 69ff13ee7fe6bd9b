/*
 * Keeps the edit widgets by field index, which is looked up from each one's name.
 */
#include "app/editorsheet.h"

#include "base/checked.h"

namespace app {

NumericEdit* EditorSheet::edit(int index) const
{
    NumericEdit* e = m_edits[base::checkedIndex(index, m_edits.size())];
    // A slot not yet filled is null, and field() dereferences the result.
    if (e == nullptr)
        throw base::RangeError();
    return e;
}

void EditorSheet::place(NumericEdit* edit)
{
    const auto index = sheet::fieldIndex(edit->def().name);
    m_edits[base::checkedIndex(index.value_or(-1), m_edits.size())] = edit;
}

} // namespace app
