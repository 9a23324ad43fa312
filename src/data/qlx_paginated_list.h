#pragma once
// One page of a meter's stored-record list, of one kind of stored record.

#include "platform/observable.h"

#include <memory>

template <class T> class PaginatedList
{
public:
    ObservableList<std::shared_ptr<T>> items; // the records of the page shown
    Observable<int> page{0};                  // counted from 0
    Observable<int> total{0};                 // records of the current app on the meter
};
