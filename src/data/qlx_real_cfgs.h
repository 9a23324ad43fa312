#pragma once
// Live view configurations of the five measuring apps.

#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
