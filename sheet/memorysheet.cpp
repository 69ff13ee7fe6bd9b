/*
 * Builds one in-memory field per entry of the field table, in table order, so a field's index here
 * is also its index in the table.
 */
#include "sheet/memorysheet.h"

#include "base/checked.h"

namespace sheet {

MemoryField::MemoryField(const FieldDef& def, const NumberFormat& format)
    : NumberField(def), m_text(renderNumber(def.initialValue)), m_format(format)
{
}

MemorySheet::MemorySheet(const NumberFormat& format)
{
    const auto& table = fieldTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        m_fields[i] = std::make_unique<MemoryField>(table[i], format);
}

NumberField& MemorySheet::field(int index)
{
    return *m_fields[base::checkedIndex(index, m_fields.size())];
}

} // namespace sheet
