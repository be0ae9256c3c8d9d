// The number of link requests from other merchants waiting for an answer,
// counted every minute while an account is signed in and whenever the partner
// page has looked at the relations.
import { onBeforeUnmount, onMounted, ref, watch } from 'vue'
import { attempt } from '../api/attempt'
import { FRIEND_MSG_EVENT, mallRelationList } from '../api/market'
import { useAccountStore } from '../stores/account'
import { incomingRequests } from '../views/market/marketLogic'

export function useFriendRequestCount() {
  const account = useAccountStore()
  const count = ref(0)
  let timer: ReturnType<typeof setInterval> | undefined

  async function recount() {
    if (!account.user) {
      count.value = 0
      return
    }
    const result = await attempt(mallRelationList, [], '')
    if (result.ok) count.value = incomingRequests(result.answer.data?.items ?? []).length
  }
  const onChanged = () => void recount()

  watch(
    () => account.user,
    () => void recount(),
  )
  onMounted(() => {
    window.addEventListener(FRIEND_MSG_EVENT, onChanged)
    timer = setInterval(onChanged, 60_000)
    void recount()
  })
  onBeforeUnmount(() => {
    window.removeEventListener(FRIEND_MSG_EVENT, onChanged)
    clearInterval(timer)
  })
  return count
}
