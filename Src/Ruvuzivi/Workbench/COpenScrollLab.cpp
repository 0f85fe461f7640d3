#include "Ruvuzivi/Workbench/COpenScrollLab.h"

COpenScroll::~COpenScroll() = default;

int16_t COpenScroll::OnEvent(CCorAnim*, int16_t) { return 0; }

void COpenScroll::HandleKey(int16_t, int16_t) {}

COpenScrollLab::COpenScrollLab() { mDone = 1; }
