// Aligned text tables for people; JSON is printed by the callers.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace ryapi_tool {

class Output {
public:
    explicit Output(std::vector<std::string> header) : header_(std::move(header)) {}

    void Row(std::vector<std::string> cells) {
        cells.resize(header_.size());
        rows_.push_back(std::move(cells));
    }

    // Columns padded to their widest cell; the last column is not padded.
    void Print(std::ostream &out) const {
        if (rows_.empty()) return;
        std::vector<size_t> width(header_.size());
        for (size_t c = 0; c < header_.size(); ++c) {
            width[c] = header_[c].size();
            for (const auto &row : rows_) width[c] = std::max(width[c], row[c].size());
        }
        PrintRow(out, header_, width);
        for (const auto &row : rows_) PrintRow(out, row, width);
    }

private:
    static void PrintRow(std::ostream &out, const std::vector<std::string> &row, const std::vector<size_t> &width) {
        for (size_t c = 0; c < row.size(); ++c) {
            out << row[c];
            if (c + 1 < row.size()) out << std::string(width[c] - row[c].size() + 2, ' ');
        }
        out << "\n";
    }

    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace ryapi_tool
