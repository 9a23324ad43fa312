#pragma once
// Holds the HTTP control client and the meters found by discovery.

class QLXNetworkController
{
public:
    static QLXNetworkController *to();
};
