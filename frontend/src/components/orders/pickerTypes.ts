// Shapes the shared pickers of the document editors work with.

/** A record offered by name. */
export interface NamedOption {
  id: number
  name: string
}

/** A batch of a product with stock in a warehouse. */
export interface StockBatchOption {
  batch_no: string
  prod_date: string
  expire_date: string
  quantity: number
}

/** One chosen batch of a line and its quantity. */
export interface BatchRow {
  batch_no: string
  quantity: number
}
