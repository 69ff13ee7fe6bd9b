#pragma once
// A sheet that keeps the fields' texts in memory: for the core's tests and the
// command line. It starts with the window's initial values.

#include "sheet/numberfield.h"

#include <array>
#include <memory>

namespace sheet {

class MemoryField final : public NumberField {
public:
    explicit MemoryField(const FieldDef& def, const NumberFormat& format = {});
    std::string fieldText() const override { return m_text; }
    void setFieldText(const std::string& text) override { m_text = text; }
    NumberFormat numberFormat() const override { return m_format; }

private:
    std::string m_text;
    NumberFormat m_format;
};

class MemorySheet final : public Sheet {
public:
    explicit MemorySheet(const NumberFormat& format = {});
    using Sheet::field;
    NumberField& field(int index) override;

private:
    std::array<std::unique_ptr<MemoryField>, kFieldCount> m_fields;
};

} // namespace sheet
