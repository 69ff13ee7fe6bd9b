#include "app/editorsheet.h"

#include "platform/checked.h"

namespace app {

NumericEdit* EditorSheet::edit(int index) const
{
    NumericEdit* e = m_edits[platform::checkedIndex(index, m_edits.size())];
    if (e == nullptr)
        throw platform::RangeError();
    return e;
}

void EditorSheet::place(NumericEdit* edit)
{
    const auto index = sheet::fieldIndex(edit->def().name);
    m_edits[platform::checkedIndex(index.value_or(-1), m_edits.size())] = edit;
}

} // namespace app
