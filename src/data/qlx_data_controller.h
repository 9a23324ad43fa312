#pragma once
// Registered with the root binding; holds nothing and is never looked up.

class QLXDataController
{
};
