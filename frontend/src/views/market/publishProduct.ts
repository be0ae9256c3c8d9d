// Publishing a product of the book to the own marketplace shop.
import { ElMessage, ElMessageBox } from 'element-plus'
import { attempt } from '../../api/attempt'
import { mallOnlineProduct } from '../../api/market'
import type { Product } from '../../api/masterData'

/** Why a product cannot go on sale as it is ('' when it can): tracked stock must be above 0. */
export function publishRefusal(product: Pick<Product, 'track_stock' | 'stock_qty'>): string {
  return product.track_stock !== 0 && !(Number(product.stock_qty) > 0) ? '无库存不能上线' : ''
}

/** The typed shop price; 0 (the product's own sale price) when empty or not a number. */
export function typedPrice(text: string | null | undefined): number {
  const n = Number(String(text ?? '').trim())
  return String(text ?? '').trim() !== '' && Number.isFinite(n) ? n : 0
}

/** Asks for the shop price (the retail price by default) and publishes the product. */
export async function publishToMall(product: Product): Promise<void> {
  const refusal = publishRefusal(product)
  if (refusal) {
    ElMessage.error(refusal)
    return
  }
  let text = ''
  try {
    const answer = await ElMessageBox.prompt('商城售价（元）', '上线到友商商城', {
      inputValue: String(product.sale_price ?? 0),
    })
    text = answer.value ?? ''
  } catch {
    return
  }
  const result = await attempt(mallOnlineProduct, [product.id, typedPrice(text), 0, 0, 0], '上线失败')
  if (result.ok) ElMessage.success('已上线到友商商城')
  else ElMessage.error(result.error)
}
