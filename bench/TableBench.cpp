// Reload and scroll through tables of different lengths with 20 rows on screen; the cells created must not grow
// with the number of rows.

#include <benchmark/benchmark.h>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr double kRowHeight = 44;
constexpr int kVisibleRows = 20;

class NumberedRows : public ui::TableViewDataSource {
public:
    explicit NumberedRows(int rows) : rows_(rows) {}
    int numberOfRows(ui::TableView&, int) override { return rows_; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& p) override {
        auto cell = table.dequeueReusableCell("Row");
        cell->textLabel()->setText("Row " + std::to_string(p.row));
        return cell;
    }

private:
    int rows_;
};

void reloadAndScroll(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    auto source = std::make_shared<NumberedRows>(rows);
    auto table = ui::TableView::create({0, 0, 375, kRowHeight * kVisibleRows});
    int created = 0;
    table->registerCell("Row", [&](const std::string& id) {
        ++created;
        return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id);
    });
    table->setRowHeight(kRowHeight);
    table->setDataSource(source);
    for (auto _ : state) {
        table->reloadData();
        // One row per step, top to bottom, with a layout pass per step as the screen would draw it.
        table->layoutIfNeeded();
        const double end = table->maximumContentOffset().y;
        for (double y = 0; y <= end; y += kRowHeight) {
            table->setContentOffset({0, y});
            table->layoutIfNeeded();
        }
        benchmark::DoNotOptimize(table->visibleCells().size());
        table->setContentOffset({0, 0});
    }
    state.counters["cells_created"] = created;
    state.counters["cells_alive"] = static_cast<double>(table->visibleCells().size() + table->pooledCellCount());
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(reloadAndScroll)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
