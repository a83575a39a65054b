#pragma once

class OptometryCell;

// What a prescription card of the list reports to its screen; every method is optional.
class OptometryCellDelegate {
public:
    virtual ~OptometryCellDelegate() = default;
    virtual void defauleChanged(OptometryCell& cell) { (void)cell; }
    virtual void editCell(OptometryCell& cell) { (void)cell; }
    virtual void deleteCell(OptometryCell& cell) { (void)cell; }
};
