// Marks the data-aware grids of the platform (the grid that shows one
// line, or one panel, per record): the launcher's RepaintControlGrids
// repaints every widget that carries it.
#pragma once

class DataPanelGrid {
public:
    virtual ~DataPanelGrid() = default;
};
