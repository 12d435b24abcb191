export { normalizeSearchText } from './normalize-search-text';
export {
  DEFAULT_SEARCH_LIMIT,
  KALA_ACCESSORS,
  buildProductIndex,
  searchProducts,
  type ProductAccessors,
  type ProductIndexEntry,
} from './product-index';
export { parseQtyPrefix, type QtyPrefix } from './qty-prefix';
export { ProductTypeaheadComponent, type TypeaheadPick } from './product-typeahead';
export { decideTypeaheadEnter, type TypeaheadEnter } from './typeahead-enter';
