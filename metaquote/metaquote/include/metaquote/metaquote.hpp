#pragma once
#include "metaquote/code_do.hpp"
#include "metaquote/lib.hpp"
#include "metaquote/quote.hpp"
#include "metaquote/syntax.hpp"
