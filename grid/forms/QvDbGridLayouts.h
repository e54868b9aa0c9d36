#pragma once
// Lets the per-user form layouts keep a paged grid's page size, chosen
// columns and column widths. The layouts live below the grid, so they learn
// to recognise it through this one installation call (made at start-up).
void InstalaGrillaEnConfigForm();
